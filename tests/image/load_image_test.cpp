// LoadImageByName: the extension picks the source and the loader.
#include "image/load_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/gfx/resource.h"
#include "tests/support/gdi_balance.h"
#include "tests/support/pictures.h"

namespace {

using aqx::test::FixturePath;
using aqx::test::PixelsOf;
using aqx::test::ReadBytes;

// Each test starts from GdiBalancedTest, reads two fixture pictures into memory and sends every
// log line into m_log. TearDown puts the previous sink back before the base teardown runs.
class LoadImageTest : public aqx::test::GdiBalancedTest {
  protected:
    void SetUp() override {
        GdiBalancedTest::SetUp();
        m_bmp = ReadBytes(FixturePath("bmp8.bmp"));
        m_pcx = ReadBytes(FixturePath("pcx24.pcx"));
        // The sink is swapped for the whole test, so warnings from LoadImageByName are collected
        // in m_log. The old sink is kept so TearDown can restore it.
        m_previousLog = aqx::SetLogSink([this](aqx::LogLevel level, const std::string& line) {
            m_log.push_back({level, line});
        });
    }
    void TearDown() override {
        // The lambda captures this, so the sink is restored before the fixture goes away;
        // otherwise a later log call would write into a destroyed m_log.
        aqx::SetLogSink(m_previousLog);
        GdiBalancedTest::TearDown();
    }

    void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        // WriteFile comes from the base fixture and takes text, so the bytes are copied into a
        // std::string.
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    // Loads name; returns the result and deletes whatever came back.
    bool Load(const std::string& name, bool* gotPalette = nullptr) {
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        // This overload has no reason argument. The last test shows that this overload logs a
        // warning when the load fails.
        BOOL result = LoadImageByName(name.c_str(), bitmap, palette);
        // gotPalette only reports whether a palette came back. Both handles are deleted before
        // returning, so no GDI object outlives the call.
        if (gotPalette)
            *gotPalette = palette != nullptr;
        if (bitmap)
            DeleteObject(bitmap);
        if (palette)
            DeleteObject(palette);
        return result;
    }

    std::vector<unsigned char> m_bmp;
    std::vector<unsigned char> m_pcx;
    aqx::LogSink m_previousLog;
    std::vector<std::pair<aqx::LogLevel, std::string>> m_log;
};

TEST_F(LoadImageTest, TheExtensionIsComparedWithoutRegardToCase) {
    Write("picture.bmp", m_bmp);
    Write("shot.dib", m_bmp);
    Write("photo.pcx", m_pcx);
    for (const char* name :
         {"picture.bmp", "PICTURE.BMP", "Picture.Bmp", "shot.dib", "photo.PCX"}) {
        // Every spelling must load, so the .bmp, .dib and .pcx extensions are matched without
        // regard to case.
        EXPECT_TRUE(Load(name)) << name;
    }
}

TEST_F(LoadImageTest, NamesWithoutAKnownExtensionLeaveTheOutputsAlone) {
    Write("picture", m_bmp);
    Write("picture.jpg", m_bmp);
    Write("backup.old/picture", m_bmp);
    for (const char* name :
         {"picture", "picture.jpg", "backup.old/picture", "backup.old\\picture"}) {
        // The non-null sentinels prove that a refused name writes neither output.
        // "backup.old/picture" checks that a dot in a directory name is not taken as the
        // extension, with either path separator.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
        HPALETTE palette = reinterpret_cast<HPALETTE>(2);
        EXPECT_FALSE(LoadImageByName(name, bitmap, palette)) << name;
        EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1));
        EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2));
    }
}

TEST_F(LoadImageTest, TrueColourPicturesComeWithoutAPalette) {
    Write("deep.bmp", ReadBytes(FixturePath("bmp24.bmp")));
    // gotPalette starts true, so the false that follows shows that Load really cleared it.
    bool gotPalette = true;
    EXPECT_TRUE(Load("deep.bmp", &gotPalette));
    EXPECT_FALSE(gotPalette);
    Write("photo.pcx", m_pcx);
    EXPECT_TRUE(Load("photo.pcx", &gotPalette));
    EXPECT_FALSE(gotPalette);
}

TEST_F(LoadImageTest, ResourceKindsLookInTheProgramsResources) {
    // LOGO.P is stored under the custom type "PCX". The B4 resource is the bitmap file without its
    // 14-byte file header, because RT_BITMAP resources start at the info header.
    aqx::AddResource("PCX", "LOGO.P", m_pcx);
    std::vector<BYTE> packed(m_bmp.begin() + 14, m_bmp.end());
    aqx::AddResource(RT_BITMAP, "LOGO.B4", packed);
    EXPECT_TRUE(Load("LOGO.P"));
    // The lower-case name still finds LOGO.B4, so resource lookup ignores case.
    EXPECT_TRUE(Load("logo.b4"));
    // LOGO.PCX is a file, never the resource.
    aqx::AddResource("PCX", "LOGO.PCX", m_pcx);
    // The .pcx extension always reads from disk, and no such file exists, so the resource of the
    // same name does not rescue the load.
    EXPECT_FALSE(Load("LOGO.PCX"));

    // A missing B4 gives a null bitmap and keeps the palette; a missing B8 keeps both.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    HPALETTE palette = reinterpret_cast<HPALETTE>(2);
    EXPECT_FALSE(LoadImageByName("NONE.B4", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2));
    bitmap = reinterpret_cast<HBITMAP>(1);
    // The bitmap is reset to its sentinel, so this case checks B8's own behaviour rather than the
    // null that B4 left behind.
    EXPECT_FALSE(LoadImageByName("NONE.B8", bitmap, palette));
    EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(1));
    EXPECT_EQ(palette, reinterpret_cast<HPALETTE>(2));
    // A missing P sets both to null.
    bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_FALSE(LoadImageByName("NONE.P", bitmap, palette));
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(palette, nullptr);
    for (const char* name : {"LOGO.P", "LOGO.B4", "LOGO.PCX"}) {
        // Index 5 is the character after "LOGO.". A 'B' there picks RT_BITMAP for LOGO.B4; the
        // other two names were added as "PCX".
        aqx::RemoveResource(name[5] == 'B' ? RT_BITMAP : "PCX", name);
    }
}

TEST_F(LoadImageTest, APictureNotLoadedIsLoggedWithTheLoadersReason) {
    // The bitmap file's header cut after its first 30 bytes.
    Write("cut.bmp", std::vector<unsigned char>(m_bmp.begin(), m_bmp.begin() + 30));
    // An empty file is shorter than any PCX header.
    Write("empty.pcx", {});
    for (const char* name : {"cut.bmp", "empty.pcx", "picture.jpg"}) {
        std::string reason;
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        // The overload that takes a reason fills it and logs nothing. The plain overload must then
        // log exactly one warning that ends with the same reason, so both paths report identical
        // reasons.
        EXPECT_FALSE(LoadImageByName(name, bitmap, palette, reason)) << name;
        EXPECT_FALSE(reason.empty()) << name;
        EXPECT_TRUE(m_log.empty()) << name;
        EXPECT_FALSE(Load(name)) << name;
        ASSERT_EQ(m_log.size(), 1u) << name;
        EXPECT_EQ(m_log[0].first, aqx::LogLevel::warning);
        EXPECT_EQ(m_log[0].second, "picture '" + std::string(name) + "' not loaded: " + reason);
        // Clearing the log after each name keeps the size check at one warning per name.
        m_log.clear();
    }
    Write("picture.bmp", m_bmp);
    // A successful load leaves the log empty.
    EXPECT_TRUE(Load("picture.bmp"));
    EXPECT_TRUE(m_log.empty());
}

}  // namespace
