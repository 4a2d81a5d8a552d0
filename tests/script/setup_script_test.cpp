/*
 * Covers CSetupScript, a store of named sections mapping keys to values that are loaded from
 * INI-style text. LoadText writes the text to a file, loads it into a fresh script and flattens
 * the result through Contents, so each case compares everything the load kept. Further tests cover
 * loading several files into one store, expanding compressed scripts through a temporary copy,
 * direct lookups and stores, sixteen-bit number reading, and very large input.
 */
#include "script/setup_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "lzhuf/lzhuf_codec.h"
#include "tests/support/temp_folder.h"

namespace {

using aqx::test::TempFolderTest;
using Store = std::map<std::string, std::map<std::string, std::string>>;

class SetupScriptTest : public TempFolderTest {
  protected:
    // Loads text as a script file and returns what the store holds.
    Store LoadText(const std::string& text) {
        WriteFile("Setup.ini", text);
        CSetupScript script;
        EXPECT_TRUE(script.Load("Setup.ini"));
        return Contents(script);
    }
    // A section whose keys have all been removed still appears here, as an empty map.
    static Store Contents(const CSetupScript& script) {
        Store store;
        for (const CString& section : script.GetSectionNames()) {
            auto& keys = store[section.str()];
            for (const auto& [key, value] : *script.GetSection(section))
                keys[key.str()] = value.str();
        }
        return store;
    }
};

TEST_F(SetupScriptTest, FollowsTheLineRules) {
    struct Case {
        const char* name;
        std::string text;
        Store expected;
    };
    // 251 characters is the longest name that is kept; 252 is too long, so such a name or key is
    // skipped.
    const std::string longName(252, 'n');
    const std::string longestName(251, 'n');
    // A line must have at least three characters to count. "a=" is too short to remove "a", so
    // "a=b" survives. "k= " is three characters, trims to an empty value and removes "k". A
    // section appears only once a key has been stored in it, and stays after its keys are removed.
    const Case cases[] = {
        {"three characters are enough", "[S]\na=b\na=\n", {{"S", {{"a", "b"}}}}},
        {"short lines are ignored", "[S]\nab\nk=\n", {}},
        {"comments after trimming", "[S]\n  ; note=x\n\t;x=y\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"blanks around = belong to key and value",
         "[General]\nTitle = Setup\n",
         {{"General", {{"Title ", " Setup"}}}}},
        {"outer blanks are trimmed", "  [S]  \n\t k=v \t\n", {{"S", {{"k", "v"}}}}},
        {"section without ]", "[General\nTitle=X\n", {{"General", {{"Title", "X"}}}}},
        {"text after ] is ignored", "[S] trailing\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"blanks inside brackets belong to the name",
         "[ General ]\nk=v\n",
         {{" General ", {{"k", "v"}}}}},
        {"keys are case-sensitive",
         "[S]\ntitle=a\nTitle=b\n",
         {{"S", {{"title", "a"}, {"Title", "b"}}}}},
        {"value keeps = and ;", "[General]\nRun=a=b ; c\n", {{"General", {{"Run", "a=b ; c"}}}}},
        {"last assignment wins", "[S]\nName=a\nName=b\n", {{"S", {{"Name", "b"}}}}},
        {"empty value removes the key", "[S]\nName=a\nName=\n", {{"S", {}}}},
        {"blanks keep a short removal", "[S]\nk=a\nk= \n", {{"S", {}}}},
        {"sections continue",
         "[Copy]\n0=a\n[Del]\n0=b\n[Copy]\n1=c\n",
         {{"Copy", {{"0", "a"}, {"1", "c"}}}, {"Del", {{"0", "b"}}}}},
        // A section exists only once something is stored in it.
        {"nothing before the first section", "k=v\n[S]\n", {}},
        {"nothing in an unnamed section", "[S]\n[]x\nk=v\n", {}},
        {"lines without = are ignored", "[S]\nno equals here\n", {}},
        {"CR LF line ends", "[S]\r\nk=v\r\n", {{"S", {{"k", "v"}}}}},
        {"a NUL byte ends the line", std::string("[S]\nk=v\0junk\n", 13), {{"S", {{"k", "v"}}}}},
        {"the longest section name", "[" + longestName + "]\nk=v\n", {{longestName, {{"k", "v"}}}}},
        // A name that does not fit is skipped whole; the current section stays.
        {"too long a section name", "[S]\n[" + longName + "]\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"too long a key", "[S]\n" + longName + "=v\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"too long an unassigned line", "[S]\n" + longName + "\n", {}},
        {"a long value is fine", "[S]\nk=" + longName + "\n", {{"S", {{"k", longName}}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadText(c.text), c.expected) << c.name;
}

TEST_F(SetupScriptTest, LoadAddsToTheStoreAndAMissingFileLeavesItAsItWas) {
    // A failed Load still records the path and adds nothing. Later loads merge their keys into the
    // same store instead of replacing it.
    CSetupScript script;
    EXPECT_FALSE(script.Load("C:\\missing\\Setup.ini"));
    EXPECT_TRUE(script.GetSectionNames().empty());
    EXPECT_EQ(script.GetPath(), "C:\\missing\\Setup.ini");

    WriteFile("a.ini", "[S]\na=1\n");
    WriteFile("b.ini", "[S]\nb=2\n");
    EXPECT_TRUE(script.Load("a.ini"));
    EXPECT_TRUE(script.Load("b.ini"));
    EXPECT_EQ(Contents(script), (Store{{"S", {{"a", "1"}, {"b", "2"}}}}));
}

TEST_F(SetupScriptTest, ACompressedScriptIsExpandedIntoATemporaryCopyThatIsRemoved) {
    // The temporary folder is one of the test's own, so that leftovers show.
    std::filesystem::create_directory(Host("tmp"));
    // TMPDIR points at a folder of the test's own so any leftover copy can be seen. The destructor
    // restores the earlier value, or unsets TMPDIR when there was none, even if an assertion
    // returns early.
    struct TemporaryFolder {
        explicit TemporaryFolder(const std::string& folder) {
            if (const char* previous = std::getenv("TMPDIR"))
                saved = previous;
            ::setenv("TMPDIR", folder.c_str(), 1);
        }
        ~TemporaryFolder() {
            if (saved.empty()) {
                ::unsetenv("TMPDIR");
            } else {
                ::setenv("TMPDIR", saved.c_str(), 1);
            }
        }
        std::string saved;
    } temporaryFolder(Host("tmp"));

    WriteFile("plain.ini", "[General]\nTitle=Packed\n[Del]\n0=C:\\x\n");
    ASSERT_TRUE(CLzhufCodec().ConvertFile("plain.ini", "Setup.ini", CodecDirection::encode));
    CSetupScript script;
    // TRUE asks Load to expand a compressed file before parsing it.
    EXPECT_TRUE(script.Load("Setup.ini", TRUE));
    EXPECT_EQ(Contents(script),
              (Store{{"General", {{"Title", "Packed"}}}, {"Del", {{"0", "C:\\x"}}}}));

    // A script that does not expand whole is no script, and leaves no copy behind.
    WriteFile("cut.ini", ReadFile("Setup.ini").substr(0, 12));
    for (const char* failing : {"plain.ini", "missing.ini", "cut.ini"}) {
        CSetupScript empty;
        EXPECT_FALSE(empty.Load(failing, TRUE)) << failing;
        EXPECT_TRUE(empty.GetSectionNames().empty()) << failing;
    }
    // None of the four loads, whether it succeeded or failed, left an expanded copy behind.
    EXPECT_TRUE(std::filesystem::is_empty(Host("tmp")));
}

// A missing value empties the output and key lookups are case-sensitive. Storing an empty value
// removes the key but keeps its section. With TRUE, a newline is stored as a backtick, and reading
// with TRUE turns it back into a newline. GetNumberedValue looks up the number's decimal key, so
// -1 finds "-1".
TEST(SetupScriptStoreTest, LookupsAndStores) {
    CSetupScript script;
    CString value = "previous";
    EXPECT_FALSE(script.GetValue("General", "Title", value));
    EXPECT_TRUE(value.IsEmpty());

    EXPECT_TRUE(script.SetValue("General", "Title", "Setup"));
    EXPECT_TRUE(script.GetValue("General", "Title", value));
    EXPECT_EQ(value, "Setup");
    EXPECT_FALSE(script.GetValue("General", "title", value));

    EXPECT_TRUE(script.SetValue("General", "Destination", ""));
    EXPECT_FALSE(script.GetValue("General", "Destination", value));
    EXPECT_NE(script.GetSection("General"), nullptr);

    EXPECT_TRUE(script.SetValue("Text", "Lines", "one\ntwo", TRUE));
    script.GetValue("Text", "Lines", value);
    EXPECT_EQ(value, "one`two");
    script.GetValue("Text", "Lines", value, TRUE);
    EXPECT_EQ(value, "one\ntwo");

    script.SetValue("Del", "-1", "minus one");
    EXPECT_TRUE(script.GetNumberedValue("Del", -1, value));
    EXPECT_EQ(value, "minus one");
    EXPECT_FALSE(script.GetNumberedValue("Del", 0, value));
}

TEST(SetupScriptStoreTest, GetShortReadsLikeAtoiInSixteenBits) {
    struct Case {
        const char* value;
        short expected;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first non-digit, as "12abc"
    // gives 12. The result keeps the low 16 bits: 70000 - 65536 = 4464, and 65535 becomes -1.
    const Case cases[] = {
        {"1", 1},      {"70000", 4464},
        {"abc", 0},    {"12abc", 12},
        {" -1", -1},   {"+7", 7},
        {"65535", -1}, {"99999999999", static_cast<short>(99999999999LL & 0xFFFF)},
    };
    CSetupScript script;
    for (const auto& c : cases) {
        script.SetValue("General", "License", c.value);
        short result = 123;
        EXPECT_TRUE(script.GetShort("General", "License", result)) << c.value;
        EXPECT_EQ(result, c.expected) << c.value;
    }
    // A missing key returns false and leaves the output as it was.
    short untouched = 42;
    EXPECT_FALSE(script.GetShort("General", "Missing", untouched));
    EXPECT_EQ(untouched, 42);
}

TEST_F(SetupScriptTest, HugeInputLoads) {
    // A 10 MB line and a million short lines: both load whole.
    std::string huge = "[S]\nk=" + std::string(10 << 20, 'v') + "\n";
    Store store = LoadText(huge);
    ASSERT_EQ(store["S"]["k"].size(), 10u << 20);

    std::string many = "[S]\n";
    // A million lines cycle through keys 0 to 999, so the store ends up with 1000 keys, each
    // holding the last value assigned to it.
    for (int i = 0; i < 1000000; ++i)
        many += std::to_string(i % 1000) + "=x\n";
    EXPECT_EQ(LoadText(many)["S"].size(), 1000u);

    // Bytes from (i * 7919) % 256 cover every value, including NULs and CRs. Their result is not
    // checked; only that loading them returns.
    std::string junk;
    for (int i = 0; i < 100000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    LoadText(junk);
}

}  // namespace
