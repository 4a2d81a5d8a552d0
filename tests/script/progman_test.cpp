/*
 * Covers the step that turns the setup script's [Group] section into Program Manager DDE commands.
 * The fixture replaces the PROGMAN service with a handler that records every command in m_sent and
 * accepts it, and adds a log sink that gathers lines in m_log. TearDown puts both previous
 * handlers back, and the last test reuses the kept service. SetUp also associates .txt with a
 * viewer, so that documents get a program to open them, and writes Readme.txt under Destination.
 * Each item is a numbered key in [Group] holding a title, a command, an icon and an icon index,
 * separated by TABs.
 */
#include "script/progman.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/path.h"
#include "platform/desktop/progman_command.h"
#include "script/paths.h"
#include "script/setup_script.h"
#include "tests/support/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;
using Commands = std::vector<std::string>;

// The setup script's group, and a Program Manager that keeps what it is sent.
class ProgmanTest : public aqx::test::DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        GetSetupScript().RemoveAll();
        GetSetupScript().SetValue("General", "Destination", "C:\\Program Files\\App");
        // RegisterDdeService returns the handler it replaces. It is kept here so TearDown can
        // restore it and the last test can use it.
        m_previous =
            aqx::RegisterDdeService("PROGMAN", [this](std::string_view, std::string_view command) {
                m_sent.emplace_back(command);
                return true;
            });
        m_previousLog = aqx::SetLogSink(
            [this](aqx::LogLevel, const std::string& line) { m_log += line + "\n"; });
        Associate("txt", "text/plain", "aqx-test-viewer.desktop", "aqx-test-viewer %f");
        // MakeItemCommandLine puts the Windows form of this desktop file's path in front of any
        // associated document.
        m_viewer = aqx::ToWindowsPath(m_dataHome + "/applications/aqx-test-viewer.desktop");
        WriteFile("drive_c/Program Files/App/Readme.txt", "read me");
    }
    void TearDown() override {
        aqx::SetLogSink(m_previousLog);
        aqx::RegisterDdeService("PROGMAN", m_previous);
        GetSetupScript().RemoveAll();
        DesktopTest::TearDown();
    }

    static void SetGroup(const char* name) { GetSetupScript().SetValue("Group", "Group", name); }
    static void SetItem(int number, const std::string& item) {
        GetSetupScript().SetValue("Group", std::to_string(number).c_str(), item.c_str());
    }
    // ExpandScriptMacros is passed as the expander, so $(Destination) and $(Windows) in item
    // fields are resolved before any command is built.
    static ProgramGroupResult RunGroupStep() { return RunProgramGroupStep(ExpandScriptMacros); }

    Commands m_sent;
    std::string m_log;
    std::string m_viewer;
    aqx::DdeExecuteHandler m_previous;
    aqx::LogSink m_previousLog;
};

// Readme.txt exists and .txt has an association, so the item's command becomes "\"viewer\"
// \"C:\\Program Files\\App\\Readme.txt\"". Quoting that whole command again for AddItem doubles
// each inner quote, which gives the triple quotes. Each item sends ReplaceItem before its AddItem.
TEST_F(ProgmanTest, SendsTheGroupAndADocumentWithItsAssociatedProgram) {
    SetGroup("My App");
    SetItem(1, "Read Me\t$(Destination)\\Readme.txt\t$(Windows)\\Notepad.exe\t0");
    ProgramGroupResult result = RunGroupStep();
    EXPECT_TRUE(result.sent);
    EXPECT_TRUE(result.failures.empty());
    // The command line holds quotes of its own: quoted whole, each of them doubled.
    EXPECT_EQ(m_sent,
              (Commands{"[CreateGroup(My App)]", "[ShowGroup(My App,1)]", "[ReplaceItem(Read Me)]",
                        "[AddItem(\"\"\"" + m_viewer +
                            "\"\" \"\"C:\\Program Files\\App\\Readme.txt\"\"\",Read "
                            "Me,C:\\WINDOWS\\Notepad.exe,0)]"}));
}

// The first title carries "]" and "[" that would start further commands, and the group name
// carries a comma. Both are sent inside quotes, so each string parses as a single command. Item
// 2's title ends in a BEL control character: neither of its commands is sent and it is reported as
// a failure, but item 3 still follows.
TEST_F(ProgmanTest, NamesAreQuotedSoNoneCanEndItsCommand) {
    SetGroup("Tools, Utilities");
    SetItem(1,
            "Help)][ShowGroup(Other App,1)][ReplaceItem(Other Item)][AddItem(/bin/touch "
            "x,Other Item\tC:\\A.exe\t\t0");
    SetItem(2, "Bell\a\tC:\\B.exe\t\t0");
    SetItem(3, "Three\tC:\\C.exe\t\t0");
    ProgramGroupResult result = RunGroupStep();
    EXPECT_EQ(
        m_sent,
        (Commands{"[CreateGroup(\"Tools, Utilities\")]", "[ShowGroup(\"Tools, Utilities\",1)]",
                  "[ReplaceItem(\"Help)][ShowGroup(Other App,1)][ReplaceItem(Other "
                  "Item)][AddItem(/bin/touch x,Other Item\")]",
                  "[AddItem(\"\"\"C:\\A.exe\"\"\",\"Help)][ShowGroup(Other App,1)]["
                  "ReplaceItem(Other Item)][AddItem(/bin/touch x,Other Item\",,0)]",
                  "[ReplaceItem(Three)]", "[AddItem(\"\"\"C:\\C.exe\"\"\",Three,,0)]"}));
    // Each command is one command to the service.
    for (const auto& command : m_sent)
        EXPECT_EQ(aqx::ParseProgmanCommands(command)->size(), 1u) << command;
    // The item that cannot be carried is not sent, and the step fails.
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"group item 2 (\"Bell\a\"): a field holds a control "
                                        "character"}));
}

TEST_F(ProgmanTest, WhatProgramManagerRefusesFailsTheStep) {
    // This handler records every command but refuses any that contains "Refused".
    aqx::RegisterDdeService("PROGMAN", [this](std::string_view, std::string_view command) {
        m_sent.emplace_back(command);
        return command.find("Refused") == std::string_view::npos;
    });
    // The failure for item 1 only points to the log, because its program exists. C:\\Missing.exe
    // does not exist, so the failure for item 3 names that reason.
    WriteArgumentRecorder("drive_c/Tool");
    SetGroup("G");
    SetItem(1, "Refused\tC:\\Tool\t\t0");
    SetItem(2, "Kept\tC:\\B.exe\t\t0");
    SetItem(3, "Refused Too\tC:\\Missing.exe\t\t0");
    ProgramGroupResult result = RunGroupStep();
    // Where the shell knows why the item could not be made, the line says it.
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{
                  "group item 1 (\"Refused\"): Program Manager did not make it (the log says why)",
                  "group item 3 (\"Refused Too\"): cannot start C:\\Missing.exe: it does not "
                  "exist"}));
    // Kept's AddItem is second to last, so exactly one command, item 3's refused ReplaceItem, is
    // sent after it.
    EXPECT_EQ(m_sent[m_sent.size() - 2], "[AddItem(\"\"\"C:\\B.exe\"\"\",Kept,,0)]");

    // A refused CreateGroup ends the step: no ShowGroup and no items follow it.
    SetGroup("Refused Group");
    m_sent.clear();
    result = RunGroupStep();
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"the program group \"Refused Group\" could not be made"}));
    EXPECT_EQ(m_sent, (Commands{"[CreateGroup(Refused Group)]"}));
}

TEST_F(ProgmanTest, MakesItemCommandLines) {
    struct Case {
        std::string command;
        std::string expected;
    };
    // A program path followed by arguments is quoted, and a command that is already quoted is left
    // as it is. An existing document with an association gets the viewer in front. A missing
    // document, or one with no association, comes back unchanged and unquoted.
    const Case cases[] = {
        {"C:\\Program Files\\App\\App.exe /s", "\"C:\\Program Files\\App\\App.exe\" /s"},
        {"C:\\APP.EXE", "\"C:\\APP.EXE\""},
        {"\"C:\\Program Files\\App\\App.exe\" /s", "\"C:\\Program Files\\App\\App.exe\" /s"},
        {"C:\\Program Files\\App\\Readme.txt",
         "\"" + m_viewer + "\" \"C:\\Program Files\\App\\Readme.txt\""},
        {"C:\\Program Files\\App\\Missing.txt", "C:\\Program Files\\App\\Missing.txt"},
        {"C:\\Program Files\\App\\Data.unknown", "C:\\Program Files\\App\\Data.unknown"},
    };
    // Data.unknown is created so that its case tests a missing association, not a missing file.
    WriteFile("drive_c/Program Files/App/Data.unknown", "x");
    for (const auto& c : cases)
        EXPECT_EQ(MakeItemCommandLine(c.command.c_str()), c.expected.c_str()) << c.command;
}

// "-1" becomes 65535, "70000" becomes 70000 - 65536 = 4464, "" and "abc" read as 0, and "7
// trailing" reads as 7. CreateGroup and ShowGroup come first, then a ReplaceItem and an AddItem
// for each item. So item i's AddItem is at index 3 + 2i, and the total is 2 + 2 * 5 = 12.
TEST_F(ProgmanTest, IconIndexIsSentAsItsLowSixteenBits) {
    SetGroup("G");
    const char* indexes[] = {"-1", "", "abc", "70000", "7 trailing"};
    for (int i = 0; i < 5; ++i)
        SetItem(i + 1, std::string("T").append(std::to_string(i)) + "\tC:\\A.exe\tC:\\A.ico\t" +
                           indexes[i]);
    EXPECT_TRUE(RunGroupStep().failures.empty());
    ASSERT_EQ(m_sent.size(), 2u + 2 * 5);
    const char* expected[] = {"65535", "0", "0", "4464", "7"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_sent[3 + 2 * i], "[AddItem(\"\"\"C:\\A.exe\"\"\",T" + std::to_string(i) +
                                         ",C:\\A.ico," + expected[i] + ")]");
    }
}

// Without a "Group" key, sent is false and no command at all reaches the service.
TEST_F(ProgmanTest, WithoutTheGroupKeyNothingIsCreated) {
    SetItem(1, "T\tC:\\A.exe\t\t0");
    EXPECT_FALSE(RunGroupStep().sent);
    EXPECT_TRUE(m_sent.empty());
}

// Item 6 is never read because 5 is missing. Items 2 and 3 have fewer than three TABs: each is
// skipped with a log line and is not counted as a failure.
TEST_F(ProgmanTest, ItemsEndAtTheFirstMissingNumberAndIncompleteOnesAreSkipped) {
    SetGroup("G");
    SetItem(1, "One\tC:\\1.exe\t\t0");
    SetItem(2, "No tabs at all");
    SetItem(3, "Two\tC:\\2.exe\tonly two tabs");
    SetItem(4, "Three\tC:\\3.exe\t\t0");
    SetItem(6, "Never\tC:\\6.exe\t\t0");
    EXPECT_TRUE(RunGroupStep().failures.empty());
    EXPECT_EQ(m_sent, (Commands{"[CreateGroup(G)]", "[ShowGroup(G,1)]", "[ReplaceItem(One)]",
                                "[AddItem(\"\"\"C:\\1.exe\"\"\",One,,0)]", "[ReplaceItem(Three)]",
                                "[AddItem(\"\"\"C:\\3.exe\"\"\",Three,,0)]"}));
    EXPECT_NE(m_log.find("group item 2 lacks its TABs"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("group item 3 lacks its TABs"), std::string::npos) << m_log;
}

TEST_F(ProgmanTest, CommandsOverTheLimitAreRefusedNeverCut) {
    ProgmanConversation conv;
    ASSERT_TRUE(ProgmanConnect(conv));
    ASSERT_NE(conv.conversation, nullptr);
    // A command of exactly kProgmanCommandLimit characters is sent, and one character more is
    // refused outright rather than cut, so m_sent holds only the longest.
    std::string longest(kProgmanCommandLimit, 'x');
    EXPECT_TRUE(ProgmanExecute(conv, longest.c_str()));
    EXPECT_FALSE(ProgmanExecute(conv, (longest + "x").c_str()));
    EXPECT_EQ(m_sent, (Commands{longest}));

    // An add that would be too long takes no replace with it: the old item stays.
    m_sent.clear();
    // This quoted command is 239 characters, and the AddItem built from it, with its quotes
    // doubled, goes over the limit. ProgmanReplaceItem therefore sends neither the ReplaceItem nor
    // the AddItem, and logs "not sent".
    std::string command = "\"C:\\" + std::string(230, 'p') + ".exe\"";
    EXPECT_FALSE(ProgmanReplaceItem(conv, "Title", command.c_str(), "", 0));
    EXPECT_TRUE(m_sent.empty());
    EXPECT_NE(m_log.find("not sent"), std::string::npos);
    // ProgmanDisconnect clears both the instance and the conversation handle.
    ProgmanDisconnect(conv);
    EXPECT_EQ(conv.instance, 0u);
    EXPECT_EQ(conv.conversation, nullptr);

    // A group name too long for its commands makes no group, sends no items elsewhere, and
    // fails the step.
    SetGroup(std::string(250, 'g').c_str());
    SetItem(1, "T\tC:\\A.exe\t\t0");
    EXPECT_EQ(RunGroupStep().failures.size(), 1u);
    EXPECT_TRUE(m_sent.empty());
    // So does an item too long.
    SetGroup("G");
    // A 247-character program path makes the item's AddItem too long. Only that item fails, and
    // the message names the 255-character limit.
    SetItem(1, "T\tC:\\" + std::string(240, 'p') + ".exe\t\t0");
    EXPECT_EQ(
        RunGroupStep().failures,
        (std::vector<std::string>{"group item 1 (\"T\"): its command is over 255 characters"}));
}

TEST_F(ProgmanTest, WithoutProgramManagerNothingIsSentAndTheStepStillSucceeds) {
    // With no PROGMAN service, connecting succeeds with a null conversation and every execute
    // fails. Yet the step reports sent with no failures, because a missing Program Manager is not
    // treated as an error. The callback also returns null for an execute.
    aqx::RegisterDdeService("PROGMAN", nullptr);
    SetGroup("G");
    SetItem(1, "T\tC:\\A.exe\t\t0");
    ProgramGroupResult result = RunGroupStep();
    EXPECT_TRUE(result.sent);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(m_sent.empty());
    ProgmanConversation conv;
    EXPECT_TRUE(ProgmanConnect(conv));
    EXPECT_EQ(conv.conversation, nullptr);
    EXPECT_FALSE(ProgmanExecute(conv, "[CreateGroup(G)]"));
    ProgmanDisconnect(conv);
    EXPECT_EQ(ProgmanCallback(XTYP_EXECUTE, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
}

TEST_F(ProgmanTest, ASecondRunReplacesTheMenuItemsOfTheFirst) {
    // The real service this time: the desktop menu is what the user sees.
    aqx::RegisterDdeService("PROGMAN", m_previous);
    WriteFile("drive_c/Program Files/App/App.exe", "MZ");
    WriteArgumentRecorder("bin/wine");
    SetGroup("My App");
    SetItem(1, "App\t$(Destination)\\app.exe\t\t0");
    SetItem(2, "Read Me\t$(Destination)\\Readme.txt\t$(Destination)\\Readme.txt\t0");
    EXPECT_TRUE(RunGroupStep().failures.empty());
    EXPECT_TRUE(RunGroupStep().failures.empty());
    std::vector<std::string> items;
    for (const auto& entry : fs::directory_iterator(m_dataHome + "/applications"))
        items.push_back(entry.path().filename().string());
    EXPECT_EQ(items.size(), 3u) << "two items and the viewer";
    EXPECT_TRUE(fs::exists(m_configHome + "/menus/applications-merged"));
}

}  // namespace
