// A fresh headless desktop for each test, with a stall handler that fails the test
// instead of ending the process: alone (HeadlessTest), or over a fresh folder of the test's
// own (HeadlessFolderTest).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/display/headless.h"
#include "tests/support/temp_folder.h"

namespace aqx::test {

// Starts the headless display afresh at the size, with no steps queued. A stall fails the
// test, naming the windows that were up, and closes them all so the loop can end.
void InstallHeadlessDisplay(int width, int height);
// Fails the test for steps left undone, then drops them and the stall handler.
void EndHeadlessDisplay();

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override { InstallHeadlessDisplay(1024, 768); }
    void TearDown() override { EndHeadlessDisplay(); }
};

// The display over a folder fixture: TempFolderTest, or DesktopTest for tests that need XDG
// folders and a PATH of their own. A fixture whose tests need another screen passes its size;
// a test that tries several calls InstallHeadlessDisplay itself.
template <class FolderTest = TempFolderTest>
class HeadlessFolderTest : public FolderTest {
  protected:
    explicit HeadlessFolderTest(int width = 1024, int height = 768)
        : m_width(width), m_height(height) {}
    void SetUp() override {
        FolderTest::SetUp();
        InstallHeadlessDisplay(m_width, m_height);
    }
    void TearDown() override {
        EndHeadlessDisplay();
        FolderTest::TearDown();
    }

  private:
    int m_width;
    int m_height;
};

// A step that waits for a window with the caption and then acts on it once.
headless::Step OnWindow(const std::string& caption, std::function<void(HWND)> action);

}  // namespace aqx::test
