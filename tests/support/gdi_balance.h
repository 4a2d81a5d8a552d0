// A test in a fresh folder (see temp_folder.h) that fails when it leaves GDI objects alive:
// whatever the code under test selected and created must be put back and deleted.
#pragma once

#include <gtest/gtest.h>

#include "platform/gfx/gdi.h"
#include "tests/support/temp_folder.h"

namespace aqx::test {

class GdiBalancedTest : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        m_counts = GetGdiObjectCounts();
    }
    void TearDown() override {
        EXPECT_EQ(GetGdiObjectCounts(), m_counts) << DescribeGdiObjectCounts(GetGdiObjectCounts());
        TempFolderTest::TearDown();
    }

    GdiObjectCounts m_counts;
};

}  // namespace aqx::test
