/*
 * Tests the Program Manager emulation: parsing and quoting of its bracketed command language, and
 * ExecuteProgmanCommands turning CreateGroup, ShowGroup, AddItem and ReplaceItem into XDG menu
 * files. ProgmanServiceTest builds on DesktopTest, which supplies m_dataHome, m_configHome and
 * m_bin. Its SetUp writes an argument recorder, a document and an icon file under C:\Program
 * Files\My App. A group becomes a .directory file plus a merged .menu. An item becomes a .desktop
 * file in applications, carrying the group's X- category. The group set by CreateGroup or
 * ShowGroup decides where AddItem and ReplaceItem act.
 */
#include "platform/desktop/progman_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/change_hook.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/desktop/dde.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/progman_command.h"
#include "tests/support/desktop_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;
using aqx::ProgmanCommand;
using Arguments = std::vector<std::string>;

// Blanks around commands and between a name and its parenthesis are skipped, and "[X(,)]" gives
// two empty arguments. Quotes protect commas and parentheses and stay in the argument until
// ProgmanName removes them.
TEST(ProgmanCommandTest, ParsesCommandsAsProgramManagerWritesThem) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Arguments>> commands;
    };
    const Case cases[] = {
        {"[CreateGroup(My App)]", {{"CreateGroup", {"My App"}}}},
        {" [ShowGroup(My App,1)]\r\n[ReplaceItem(Read Me)] ",
         {{"ShowGroup", {"My App", "1"}}, {"ReplaceItem", {"Read Me"}}}},
        {"[Reload][Exit ( ) ]", {{"Reload", {}}, {"Exit", {}}}},
        {"[X(,)]", {{"X", {"", ""}}}},
        // Quotes protect commas and parentheses and stay in the argument.
        {"[AddItem(\"C:\\a,b (x)\\App.exe\" /s,App (beta),C:\\App.ico,0)]",
         {{"AddItem", {"\"C:\\a,b (x)\\App.exe\" /s", "App (beta)", "C:\\App.ico", "0"}}}},
        // Only a ")" before the closing bracket ends the arguments.
        {"[ReplaceItem(Smile :))]", {{"ReplaceItem", {"Smile :)"}}}},
    };
    for (const auto& c : cases) {
        auto commands = aqx::ParseProgmanCommands(c.text);
        ASSERT_TRUE(commands) << c.text;
        ASSERT_EQ(commands->size(), c.commands.size()) << c.text;
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ((*commands)[i].name, c.commands[i].first) << c.text;
            EXPECT_EQ((*commands)[i].arguments, c.commands[i].second) << c.text;
        }
    }
    // Refused: empty or blank text, a command outside brackets, a missing "]" or ")", a nameless
    // command, an unclosed quote, text after the last "]", an extra "]", and a space inside a
    // name.
    for (const char* malformed : {"", "   ", "CreateGroup(x)", "[CreateGroup(x)", "[CreateGroup(x]",
                                  "[(x)]", "[A(\"x)]", "[A]junk", "[A(x)]]", "[A B]"})
        EXPECT_FALSE(aqx::ParseProgmanCommands(malformed)) << malformed;

    // ProgmanName trims blanks and removes one pair of surrounding quotes, turning each doubled
    // quote inside into one. Text that is not a single closed quoted string is only trimmed.
    EXPECT_EQ(aqx::ProgmanName(" \"My App\" "), "My App");
    EXPECT_EQ(aqx::ProgmanName("\"a\" \"b\""), "\"a\" \"b\"");
    EXPECT_EQ(aqx::ProgmanName("  plain "), "plain");
    EXPECT_EQ(aqx::ProgmanName("\"say \"\"hi\"\"\""), "say \"hi\"");
    EXPECT_EQ(aqx::ProgmanName("\"open \"\""), "\"open \"\"");  // not closed: as written
}

// Quotes are added only for commas, parentheses, brackets, a leading blank or an embedded quote,
// and inner quotes are doubled. Bytes above 0x7F pass through unchanged, while a newline or a tab
// gives an empty result.
TEST(ProgmanCommandTest, QuotesWhatTheLanguageWouldReadOtherwise) {
    struct Case {
        const char* text;
        const char* quoted;  // null: cannot be carried
    };
    const Case cases[] = {
        {"My App", "My App"},
        {"", ""},
        {"Tools, Utilities", "\"Tools, Utilities\""},
        {"App (beta)", "\"App (beta)\""},
        {"a]b[c", "\"a]b[c\""},
        {"\"C:\\App.exe\" /s", "\"\"\"C:\\App.exe\"\" /s\""},
        {" padded", "\" padded\""},
        {"Caf\xe9", "Caf\xe9"},
        {"line\nbreak", nullptr},
        {"tab\there", nullptr},
    };
    for (const auto& c : cases) {
        auto quoted = aqx::QuoteProgmanArgument(c.text);
        if (!c.quoted) {
            EXPECT_FALSE(quoted) << c.text;
            continue;
        }
        ASSERT_TRUE(quoted) << c.text;
        EXPECT_EQ(*quoted, c.quoted);
        // Between other arguments, it reads back as itself and nothing more.
        auto commands = aqx::ParseProgmanCommands("[AddItem(x," + *quoted + ",y)]");
        ASSERT_TRUE(commands) << *quoted;
        ASSERT_EQ(commands->size(), 1u);
        ASSERT_EQ((*commands)[0].arguments.size(), 3u) << *quoted;
        EXPECT_EQ(aqx::ProgmanName((*commands)[0].arguments[1]), c.text);
    }
}

class ProgmanServiceTest : public aqx::test::DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // WriteArgumentRecorder makes the program Tool. App.ico holds only the text "icon", not a
        // picture.
        m_tool = WriteArgumentRecorder("drive_c/Program Files/My App/Tool");
        m_document = WriteFile("drive_c/Program Files/My App/Read Me.AQXDOC", "document");
        m_icon = WriteFile("drive_c/Program Files/My App/App.ico", "icon");
    }

    // Send calls ExecuteProgmanCommands directly under the name PROGMAN, without going through the
    // DDE library.
    bool Send(const std::string& text) { return aqx::ExecuteProgmanCommands("PROGMAN", text); }

    // Returns the sorted file names of a host folder, or an empty list when the folder is missing,
    // so whole listings can be compared.
    std::vector<std::string> FilesIn(const std::string& folder) const {
        std::vector<std::string> names;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Items() const { return FilesIn(m_dataHome + "/applications"); }

    // The one item entry of the data folder, read back.
    aqx::DesktopEntry OnlyItem() const {
        auto items = Items();
        EXPECT_EQ(items.size(), 1u);
        auto entry = items.empty()
                         ? std::nullopt
                         : aqx::ReadDesktopEntry(m_dataHome + "/applications/" + items.front());
        return entry ? *entry : aqx::DesktopEntry{};
    }

    // A missing validator fails the test rather than skipping it, and any "error" or "warning" in
    // the validator's output also counts as a failure.
    static void ExpectValid(const std::string& path) {
        auto validator = aqx::FindProgram("desktop-file-validate");
        ASSERT_TRUE(validator) << "desktop-file-validate is missing (package desktop-file-utils)";
        auto run = aqx::test::RunProcess(*validator, {path});
        EXPECT_EQ(run.exitCode, 0) << path << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    }

    std::string m_tool, m_document, m_icon;
};

TEST_F(ProgmanServiceTest, AGroupIsASubmenuAndAnItemADesktopEntry) {
    // Through the DDE library, as the installer reaches it.
    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeA(
                  &instance,
                  [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                      return nullptr;
                  },
                  APPCLASS_STANDARD | CBF_FAIL_ALLSVRXACTIONS, 0),
              DMLERR_NO_ERROR);
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    // The service and the topic are both PROGMAN.
    HCONV conversation = DdeConnect(instance, progman, progman, nullptr);
    ASSERT_NE(conversation, nullptr);
    for (std::string command :
         {"[CreateGroup(My App)]", "[ShowGroup(My App,1)]", "[ReplaceItem(Tool)]",
          "[AddItem(\"C:\\Program Files\\My App\\Tool\" -x \"c:\\program files\\my app\\read "
          "me.aqxdoc\" 100%,Tool,C:\\Program Files\\My App\\App.ico,0)]"}) {
        // The size counts the terminator. The AddItem command gives the document path in lower
        // case, yet the Exec check below expects m_document, spelled as on disk.
        EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(command.data()),
                                       static_cast<DWORD>(command.size() + 1), conversation,
                                       nullptr, 0, XTYP_EXECUTE, 1000, nullptr),
                  nullptr)
            << command;
    }
    DdeUninitialize(instance);

    auto directories = FilesIn(m_dataHome + "/desktop-directories");
    auto menus = FilesIn(m_configHome + "/menus/applications-merged");
    ASSERT_EQ(directories.size(), 1u);
    ASSERT_EQ(menus.size(), 1u);
    // The directory file's name is the group id plus ".directory", which is 10 characters, and the
    // merged menu uses the same id plus ".menu".
    std::string id = directories.front().substr(0, directories.front().size() - 10);
    EXPECT_EQ(menus.front(), id + ".menu");
    EXPECT_EQ(ReadFile("xdg/data/desktop-directories/" + directories.front()),
              "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=My App\n");
    std::string menu = ReadFile("xdg/config/menus/applications-merged/" + menus.front());
    EXPECT_NE(menu.find("<Directory>" + id + ".directory</Directory>"), std::string::npos);
    // The menu selects items by the category X-<id>, which each item's Categories value repeats.
    EXPECT_NE(menu.find("<Category>X-" + id + "</Category>"), std::string::npos);
    ExpectValid(m_dataHome + "/desktop-directories/" + directories.front());

    auto item = OnlyItem();
    EXPECT_EQ(item.Get("Name"), "Tool");
    EXPECT_EQ(item.Get("Categories"), "X-" + id + ";");
    EXPECT_EQ(item.Get("Icon"), "application-x-executable");  // App.ico holds no picture
    EXPECT_EQ(item.Get("Terminal"), "false");
    // Path is the tool's host folder. Exec holds the host paths of the tool and the document, and
    // "100%" survives the field-code escaping.
    EXPECT_EQ(item.Get("Path"), fs::path(m_tool).parent_path().string());
    EXPECT_EQ(aqx::ExpandExec(item.Get("Exec"), {}), (Arguments{m_tool, "-x", m_document, "100%"}));
    ExpectValid(m_dataHome + "/applications/" + Items().front());
}

// Items match by title without regard to case within the current group. The last AddItem's title
// spelling and command win, and a missing icon file falls back to the generic icon.
TEST_F(ProgmanServiceTest, AnItemOfTheSameTitleIsReplacedNeverDuplicated) {
    ASSERT_TRUE(Send("[CreateGroup(My App)][ShowGroup(My App,1)]"));
    ASSERT_TRUE(
        Send("[ReplaceItem(Read Me)][AddItem(C:\\Program Files\\My App\\Tool,Read Me,,0)]"));
    ASSERT_TRUE(
        Send("[ReplaceItem(READ ME)][AddItem(C:\\Program Files\\My App\\Tool -n,READ "
             "ME,C:\\missing.ico,0)]"));
    // Even an add without its replace does not make a second entry.
    ASSERT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Tool -n -v,read me,,0)]"));
    auto item = OnlyItem();
    EXPECT_EQ(item.Get("Name"), "read me");
    EXPECT_EQ(aqx::ExpandExec(item.Get("Exec"), {}), (Arguments{m_tool, "-n", "-v"}));
    EXPECT_EQ(item.Get("Icon"), "application-x-executable");

    // The same title in another group is another item.
    ASSERT_TRUE(Send("[CreateGroup(Other)][AddItem(C:\\Program Files\\My App\\Tool,Read Me,,0)]"));
    EXPECT_EQ(Items().size(), 2u);
    ASSERT_TRUE(Send("[ShowGroup(My App,1)][ReplaceItem(Read Me)]"));
    EXPECT_EQ(Items().size(), 1u);
}

// Titles with "../", punctuation, non-ASCII bytes or Windows code page bytes each still get a
// distinct file name of lower-case letters, digits, "-" and ".". C++ and C must not collide.
TEST_F(ProgmanServiceTest, NamesGiveSafeFileNamesOfTheirOwn) {
    ASSERT_TRUE(
        Send("[CreateGroup(../../evil/..)][AddItem(C:\\Program Files\\My App\\Tool,"
             "../../../../etc/passwd,,0)]"));
    ASSERT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Tool,C++,,0)]"));
    ASSERT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Tool,C,,0)]"));
    ASSERT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Tool,\xe6\x97\xa5\xe6\x9c\xac,,0)]"));
    ASSERT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Tool,Caf\xe9,,0)]"));
    auto items = Items();
    ASSERT_EQ(items.size(), 5u);
    for (const auto& name : items) {
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-."),
                  std::string::npos)
            << name;
        ExpectValid(m_dataHome + "/applications/" + name);
    }
    // Everything written lies in the three folders of the menus.
    std::size_t files = 0;
    // Counting every regular file under xdg shows that nothing was written elsewhere: 5 items,
    // plus the one group's directory file and menu.
    for (const auto& entry : fs::recursive_directory_iterator(Host("xdg")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 5u + 2u);  // the items, and the group's directory entry and menu
    // A name in the Windows code page becomes UTF-8.
    bool sawCafe = false;
    // The code page byte of "Caf\xe9" must be read back as its two-byte UTF-8 form in one of the
    // entries.
    for (const auto& name : items)
        sawCafe =
            sawCafe || aqx::ReadDesktopEntry(m_dataHome + "/applications/" + name)->Get("Name") ==
                           "Caf\xc3\xa9";
    EXPECT_TRUE(sawCafe);
}

// An .exe, recognised here by its "MZ" bytes, runs through the wine found in the fixture's bin
// folder. A .desktop file's Windows path followed by a document expands through that entry's
// "aqx-test-viewer %f".
TEST_F(ProgmanServiceTest, ItemsRunWindowsProgramsAndDocumentsAsWinExecWould) {
    std::string exe = WriteFile("drive_c/Program Files/My App/App.exe", "MZ");
    WriteArgumentRecorder("bin/wine");
    Associate("aqxdoc", "application/x-aqx-test", "aqx-test-viewer.desktop", "aqx-test-viewer %f");
    std::string viewer = aqx::ToWindowsPath(m_dataHome + "/applications/aqx-test-viewer.desktop");
    ASSERT_TRUE(
        Send("[CreateGroup(G)][AddItem(\"C:\\Program Files\\My App\\App.exe\" /s,App,,0)]"));
    ASSERT_TRUE(Send("[AddItem(\"" + viewer +
                     "\" \"C:\\Program Files\\My App\\Read Me.aqxdoc\",Read Me,,0)]"));
    // The viewer's own desktop file lies in the same folder and is skipped.
    for (const auto& name : Items()) {
        if (name == "aqx-test-viewer.desktop")
            continue;
        auto entry = aqx::ReadDesktopEntry(m_dataHome + "/applications/" + name);
        ASSERT_TRUE(entry);
        auto command = aqx::ExpandExec(entry->Get("Exec"), {});
        if (entry->Get("Name") == "App") {
            EXPECT_EQ(command, (Arguments{"wine", exe, "/s"}));
        } else {
            EXPECT_EQ(command, (Arguments{"aqx-test-viewer", m_document}));
        }
        ExpectValid(m_dataHome + "/applications/" + name);
    }
}

// Each case returns false and writes no item: the wrong service name, unclosed text, an empty
// group name, ShowGroup of a group never made, an unmapped drive, a missing folder and a missing
// file.
TEST_F(ProgmanServiceTest, RefusesWhatItCannotCarryOut) {
    EXPECT_FALSE(aqx::ExecuteProgmanCommands("OTHER", "[CreateGroup(x)]"));
    EXPECT_FALSE(Send("[CreateGroup(x)"));
    EXPECT_FALSE(Send("[CreateGroup()]"));
    EXPECT_FALSE(Send("[ShowGroup(Never Made,1)]"));
    // Commands stop at the first failure.
    EXPECT_FALSE(
        Send("[CreateGroup(G)][DeleteGroup(G)][AddItem(C:\\Program Files\\My App\\Tool,T,,0)]"));
    EXPECT_FALSE(Send("[AddItem(Q:\\Unmapped\\App.exe,T,,0)]"));
    EXPECT_FALSE(Send("[AddItem(C:\\No Folder\\App.exe,T,,0)]"));
    EXPECT_FALSE(Send("[AddItem(C:\\Program Files\\My App\\Missing,T,,0)]"));
    EXPECT_TRUE(Items().empty());
    // What this desktop cannot start is left out: no entry that would only fail in front of
    // the user, and no failure of the command.
    ::setenv("PATH", m_bin.c_str(), 1);
    WriteFile("drive_c/Program Files/My App/App.exe", "MZ");
    WriteFile("drive_c/Program Files/My App/Data.unknown", "x");
    EXPECT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\App.exe,T,,0)]"));
    EXPECT_TRUE(Send("[AddItem(C:\\Program Files\\My App\\Data.unknown,T,,0)]"));
    EXPECT_TRUE(Items().empty());
}

// The quoted group name keeps its comma. The command argument is quoted twice: ProgmanName removes
// the outer quotes, and the doubled quotes become the inner ones around the tool path and around
// "a,b", which stays one argument.
TEST_F(ProgmanServiceTest, QuotedArgumentsAndWindowsTextArriveAsMeant) {
    ASSERT_TRUE(Send("[CreateGroup(\"Tools, Utilities\")]"));
    ASSERT_TRUE(
        Send("[AddItem(\"\"\"C:\\Program Files\\My App\\Tool\"\" Caf\xe9 \"\"a,b\"\"\","
             "\"Say \"\"Hi\"\" (x)\",,0)]"));
    auto item = OnlyItem();
    EXPECT_EQ(item.Get("Name"), "Say \"Hi\" (x)");
    // X-Aqx-Group carries the group's display name in the item.
    EXPECT_EQ(item.Get("X-Aqx-Group"), "Tools, Utilities");
    // A switch in the Windows code page becomes UTF-8; the file keeps its host path.
    EXPECT_EQ(aqx::ExpandExec(item.Get("Exec"), {}), (Arguments{m_tool, "Caf\xc3\xa9", "a,b"}));
    EXPECT_EQ(ReadFile("xdg/data/desktop-directories/" +
                       FilesIn(m_dataHome + "/desktop-directories").front()),
              "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=Tools, Utilities\n");
}

TEST_F(ProgmanServiceTest, AnItemsIconBecomesAPictureThroughTheChangeHook) {
    // A real icon file from the source tree replaces the placeholder App.ico.
    fs::copy_file(std::string(AQX_SOURCE_DIR) + "/res/setup.ico", m_icon,
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> announced;
    std::string refused;
    // HookScope puts back the previous hook when the test ends, even if an assertion returns
    // early. The hook records each path it is given and refuses only the path stored in refused.
    struct HookScope {
        aqx::FileChangeHook previous;
        ~HookScope() { aqx::SetFileChangeHook(previous); }
    } scope{aqx::SetFileChangeHook([&](const std::string& path) {
        announced.push_back(path);
        return path != refused;
    })};
    ASSERT_TRUE(
        Send("[CreateGroup(G)][AddItem(C:\\Program Files\\My App\\Tool,Tool,"
             "C:\\Program Files\\My App\\App.ico,0)]"));
    auto item = OnlyItem();
    // The item id is the file name less ".desktop", which is 8 characters. The picture is a
    // 32-pixel-wide PNG under hicolor named by that id, and Icon holds its full path.
    std::string id = Items().front().substr(0, Items().front().size() - 8);
    std::string icon = m_dataHome + "/icons/hicolor/32x32/apps/" + id + ".png";
    EXPECT_EQ(item.Get("Icon"), icon);
    auto picture = aqx::test::ReadPng(icon);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 32);
    // The PNG's path must have been announced through the change hook.
    EXPECT_NE(std::find(announced.begin(), announced.end(), icon), announced.end());

    // Replaced without a picture, the old one goes; refused, the item is not made.
    ASSERT_TRUE(Send("[ReplaceItem(Tool)][AddItem(C:\\Program Files\\My App\\Tool,Tool,,0)]"));
    // Replacing the item without an icon removes the old PNG as well.
    EXPECT_FALSE(fs::exists(icon));
    EXPECT_EQ(OnlyItem().Get("Icon"), "application-x-executable");
    refused = icon;
    // With the PNG's path refused, the whole Send fails. The ReplaceItem that ran first has
    // already removed the earlier item, so no item remains.
    EXPECT_FALSE(
        Send("[ReplaceItem(Tool)][AddItem(C:\\Program Files\\My App\\Tool,Tool,"
             "C:\\Program Files\\My App\\App.ico,0)]"));
    EXPECT_TRUE(Items().empty());
}

}  // namespace
