// Resources: the built-in table, resources added at run time, icons, cursors, sounds and
// global memory.
#include "platform/gfx/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/memory.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::PixelsOf;
using aqx::test::ReadBytes;
using aqx::test::ReadPpm;

// The program's module handle. A null module is accepted in its place when finding resources and
// loading strings.
HMODULE Program() {
    return GetModuleHandleA(nullptr);
}

TEST(ResourceTest, NamesCompareWithoutCaseAndNumbersAsHashNames) {
    HRSRC byName = FindResourceA(Program(), "splash.p", "pcx");
    ASSERT_NE(byName, nullptr);
    // Both the name and the string type are matched without regard to case, and the found data is
    // byte-for-byte the fixture file.
    EXPECT_EQ(FindResourceA(nullptr, "SPLASH.P", "PCX"), byName);
    auto file = ReadBytes(FixturePath("pcx8.pcx"));
    EXPECT_EQ(SizeofResource(Program(), byName), file.size());
    const void* data = LockResource(LoadResource(Program(), byName));
    EXPECT_EQ(std::memcmp(data, file.data(), file.size()), 0);

    HRSRC byNumber = FindResourceA(Program(), MAKEINTRESOURCE(42), RT_BITMAP);
    ASSERT_NE(byNumber, nullptr);
    // "#42" names the same resource as the number 42.
    EXPECT_EQ(FindResourceA(Program(), "#42", RT_BITMAP), byNumber);
    // A bitmap resource is the file without its 14-byte file header.
    EXPECT_EQ(SizeofResource(Program(), byNumber), ReadBytes(FixturePath("bmp8.bmp")).size() - 14);
    // The same name under a different type, or under an unknown module handle, is not found.
    EXPECT_EQ(FindResourceA(Program(), "SPLASH.P", RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(8), "SPLASH.P", "PCX"), nullptr);
}

TEST(ResourceTest, BitmapResourcesLoadFromTheProgramOnly) {
    aqx::GdiObjectCounts before = aqx::GetGdiObjectCounts();
    HBITMAP bitmap = LoadBitmapA(Program(), "Logo.B4");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelsOf(bitmap).pixels, ReadPpm(FixturePath("bmp24.ppm"))->pixels);
    DeleteObject(bitmap);
    bitmap = LoadBitmapA(Program(), MAKEINTRESOURCE(42));
    EXPECT_EQ(PixelsOf(bitmap).pixels, ReadPpm(FixturePath("bmp8.ppm"))->pixels);
    DeleteObject(bitmap);
    EXPECT_EQ(LoadBitmapA(nullptr, "LOGO.B4"), nullptr);  // the system's bitmaps: none
    EXPECT_EQ(LoadBitmapA(Program(), "NONE"), nullptr);
    // Loading and deleting two bitmaps, plus two failed loads, leaves every GDI object count as it
    // was.
    EXPECT_EQ(aqx::GetGdiObjectCounts(), before);
}

TEST(ResourceTest, StringsAreCutToTheBuffer) {
    char buffer[64];
    EXPECT_EQ(LoadStringA(Program(), 7, buffer, sizeof buffer), 25);
    EXPECT_STREQ(buffer, "Hello,\tworld;\nsecond line");
    // A 6-byte buffer holds 5 characters and the terminator, and the call returns the 5. A missing
    // string returns 0 and empties the buffer.
    EXPECT_EQ(LoadStringA(nullptr, 7, buffer, 6), 5);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(LoadStringA(Program(), 9, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(ResourceTest, ResourcesAddedAtRunTimeReplaceAndGo) {
    // Adding a resource replaces the built-in one of the same type and name until it is removed. A
    // second removal finds nothing and returns false.
    aqx::AddResource("PCX", "SPLASH.P", {1, 2, 3});
    EXPECT_EQ(SizeofResource(Program(), FindResourceA(Program(), "Splash.P", "PCX")), 3u);
    EXPECT_TRUE(aqx::RemoveResource("PCX", "splash.p"));
    EXPECT_EQ(FindResourceA(Program(), "Splash.P", "PCX"), nullptr);
    EXPECT_FALSE(aqx::RemoveResource("PCX", "splash.p"));
    aqx::AddResource(RT_STRING, MAKEINTRESOURCE(3), {'a', 'b'});  // no terminator
    char buffer[8];
    // A string resource with no terminator still loads, and its length is the byte count, 2.
    EXPECT_EQ(LoadStringA(Program(), 3, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ab");
    aqx::RemoveResource(RT_STRING, MAKEINTRESOURCE(3));
}

TEST(ResourceTest, IconsAndCursorsAreSharedAndDrawWithTheirMask) {
    HICON icon = LoadIconA(Program(), MAKEINTRESOURCE(5));
    ASSERT_NE(icon, nullptr);
    // Both names return the same handle, because loaded icons are shared.
    EXPECT_EQ(LoadIconA(Program(), "#5"), icon);
    aqx::IconInfo info;
    ASSERT_TRUE(aqx::GetIconDetails(icon, info));
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 32);
    aqx::test::Canvas canvas(34, 34, 0x00FF00);
    EXPECT_TRUE(DrawIcon(canvas.dc(), 1, 1, icon));
    EXPECT_EQ(canvas.At(1, 1), 0x00FF00u);    // a transparent corner
    EXPECT_NE(canvas.At(16, 16), 0x00FF00u);  // the picture
    EXPECT_TRUE(DestroyIcon(icon));
    // Destroying a shared icon succeeds yet leaves it usable.
    EXPECT_TRUE(aqx::GetIconDetails(icon, info));  // shared: destroying does nothing

    HCURSOR cursor = LoadCursorA(Program(), "pointer");
    ASSERT_TRUE(aqx::GetIconDetails(cursor, info));
    EXPECT_TRUE(info.cursor);
    EXPECT_EQ(info.hotSpot.x, 1);
    EXPECT_EQ(info.hotSpot.y, 1);
    EXPECT_EQ(LoadCursorA(Program(), "#123"), nullptr);
    // DestroyIcon refuses a cursor handle.
    EXPECT_FALSE(DestroyIcon(cursor));  // a cursor is not an icon

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(aqx::GetIconDetails(arrow, info));
    // 32512 is the numeric resource ID behind IDC_ARROW.
    EXPECT_EQ(info.systemId, 32512);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
}

TEST(ResourceTest, TheInstallersIconIsBuiltIntoItsResources) {
    // The test binary carries res/ too: icon 128 of the installer.
    HICON icon = LoadIconA(Program(), MAKEINTRESOURCE(128));
    aqx::IconInfo info;
    ASSERT_TRUE(aqx::GetIconDetails(icon, info));
    EXPECT_EQ(info.width, 32);
}

TEST(GlobalMemoryTest, BlocksLockCountAndRefuseToBeFreedWhileLocked) {
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    // GHND zero-fills the block.
    EXPECT_EQ(bytes[15], 0);
    EXPECT_EQ(GlobalLock(block), bytes);
    // Two locks need two unlocks. The first unlock returns true because one lock is still held.
    EXPECT_TRUE(GlobalUnlock(block));  // still locked once
    // Freeing a locked block fails and hands the handle back; once it is fully unlocked, freeing
    // it returns nullptr.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_FALSE(GlobalUnlock(block));  // now unlocked
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

}  // namespace
