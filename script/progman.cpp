/*
 * Builds Program Manager commands and sends each one as an execute transaction on a DDE
 * conversation. FormatCommand quotes every text argument, and ProgmanExecute refuses any command
 * over kProgmanCommandLimit, so nothing unquotable or too long reaches the conversation.
 * ProgmanConnect must come first and ProgmanDisconnect last, with a ProgmanConversation carrying
 * the DDE instance and the conversation between them. RunProgramGroupStep drives the whole
 * sequence from the script's "Group" section and turns each group or item that is not made into a
 * line of its failures.
 */
#include "script/progman.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/strings.h"
#include "platform/desktop/progman_command.h"
#include "platform/desktop/shell.h"
#include "script/setup_script.h"

namespace {

// Milliseconds an execute transaction waits for Program Manager's answer before it counts as
// refused.
constexpr DWORD kTransactionTimeout = 1000;
// The highest item number read from the "Group" section.
constexpr short kLastItem = 999;

// "[Name(text,...,number,...)]" with every text argument quoted as the command language
// needs, so no name or command line can end its command and start another; nullopt when a
// text cannot be carried at all.
std::optional<CString> FormatCommand(const char* name, std::initializer_list<const char*> texts,
                                     std::initializer_list<unsigned> numbers = {}) {
    // Text arguments come first, then numbers: "ShowGroup" with the text Tools and the number 1
    // gives "[ShowGroup(", the quoted Tools, ",1)]".
    std::string command = std::string("[") + name + "(";
    bool first = true;
    for (const char* text : texts) {
        auto quoted = aqx::QuoteProgmanArgument(text ? text : "");
        if (!quoted) {
            aqx::Log(aqx::LogLevel::warning,
                     "Program Manager command %s not sent: \"%s\" holds a control character", name,
                     text);
            return std::nullopt;
        }
        command.append(first ? "" : ",").append(*quoted);
        first = false;
    }
    for (unsigned number : numbers)
        command.append(first ? "" : ",").append(std::to_string(number));
    return CString(command.append(")]").c_str());
}

std::optional<CString> AddItemCommand(LPCSTR title, LPCSTR commandLine, LPCSTR iconFile,
                                      WORD iconIndex) {
    return FormatCommand("AddItem", {commandLine, title, iconFile}, {iconIndex});
}

bool IsOverLimit(const CString& command) {
    // The limit is inclusive: a command of exactly 255 characters is sent.
    if (command.GetLength() <= kProgmanCommandLimit)
        return false;
    aqx::Log(aqx::LogLevel::warning, "Program Manager command of %d characters not sent: %s",
             command.GetLength(), command.GetString());
    return true;
}

// The icon index as the C library's atoi reads it, cut to its low 16 bits.
WORD IconIndex(const CString& text) {
    // strtol stops at the first character that is not a digit and gives 0 when there is none;
    // "70000" keeps its low 16 bits, 4464.
    return static_cast<WORD>(std::strtol(text.GetString(), nullptr, 10));
}

}  // namespace

bool ProgmanConnect(ProgmanConversation& conv) {
    // Both fields are reset first, so ProgmanDisconnect does nothing harmful after any return from
    // here.
    conv.instance = 0;
    conv.conversation = nullptr;
    if (DdeInitializeA(&conv.instance, ProgmanCallback, APPCLASS_STANDARD | CBF_FAIL_ALLSVRXACTIONS,
                       0) != DMLERR_NO_ERROR) {
        aqx::Log(aqx::LogLevel::warning, "DDE does not start");
        conv.instance = 0;
        return false;
    }
    // One handle serves as both service and topic; it is freed after DdeConnect whether or not a
    // conversation came about.
    HSZ progman = DdeCreateStringHandleA(conv.instance, "PROGMAN", CP_WINANSI);
    conv.conversation = DdeConnect(conv.instance, progman, progman, nullptr);
    if (!conv.conversation)
        aqx::Log(aqx::LogLevel::warning, "Program Manager does not answer");
    DdeFreeStringHandle(conv.instance, progman);
    // Still true without a conversation: the caller tells "no Program Manager" from "no DDE" by
    // the conversation field.
    return true;
}

bool ProgmanExecute(ProgmanConversation& conv, LPCSTR command) {
    if (!conv.conversation)
        return false;
    CString text = command ? command : "";
    if (IsOverLimit(text))
        return false;
    // The limit check above keeps the text within 255 characters, so the text and its NUL always
    // fit these 256 bytes.
    std::array<BYTE, kProgmanCommandLimit + 1> buffer{};
    std::memcpy(buffer.data(), text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
    // The size counts the NUL, so the command reaches Program Manager as a terminated string; the
    // 0xFFFFFFFF size below marks the first argument as a data handle, not raw bytes.
    HDDEDATA data = DdeCreateDataHandle(conv.instance, buffer.data(),
                                        static_cast<DWORD>(text.GetLength()) + 1, 0, nullptr, 0, 0);
    // A refusal or a time-out leaves the menu other than the script asks: the caller fails
    // the installation rather than keep half a group.
    if (!DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFF, conv.conversation,
                              nullptr, 0, XTYP_EXECUTE, kTransactionTimeout, nullptr)) {
        aqx::Log(aqx::LogLevel::warning, "Program Manager refused %s", text.GetString());
        return false;
    }
    return true;
}

void ProgmanDisconnect(ProgmanConversation& conv) {
    if (conv.conversation)
        DdeDisconnect(conv.conversation);
    if (conv.instance)
        DdeUninitialize(conv.instance);
    // Cleared so a second disconnect, or a later check of conversation, sees no conversation.
    conv.conversation = nullptr;
    conv.instance = 0;
}

bool ProgmanCreateGroup(ProgmanConversation& conv, LPCSTR name) {
    auto command = FormatCommand("CreateGroup", {name});
    // A name that cannot be quoted yields no command, so nothing is sent.
    return command && ProgmanExecute(conv, *command);
}

bool ProgmanShowGroup(ProgmanConversation& conv, LPCSTR name, WORD showCommand) {
    auto command = FormatCommand("ShowGroup", {name}, {showCommand});
    return command && ProgmanExecute(conv, *command);
}

bool ProgmanReplaceItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine,
                        LPCSTR iconFile, WORD iconIndex) {
    // Checked first: a replace whose add cannot follow would only take the old item away.
    auto add = AddItemCommand(title, commandLine, iconFile, iconIndex);
    // ReplaceItem carries only the title, so the add-item command is the one whose length decides.
    auto replace = FormatCommand("ReplaceItem", {title});
    if (!add || !replace || IsOverLimit(*add))
        return false;
    // The add is sent only after ReplaceItem was carried out.
    return ProgmanExecute(conv, *replace) && ProgmanExecute(conv, *add);
}

bool ProgmanAddItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine, LPCSTR iconFile,
                    WORD iconIndex) {
    auto command = AddItemCommand(title, commandLine, iconFile, iconIndex);
    return command && ProgmanExecute(conv, *command);
}

HDDEDATA ProgmanCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    // Returning null refuses every transaction served to this client.
    return nullptr;
}

CString MakeItemCommandLine(const CString& command) {
    // Example: "C:\App\app.exe /x" finds ".exe" at 10, gets a quote at 14 and a leading one:
    // "C:\App\app.exe" in quotes, then " /x".
    int exe = FindNoCase(command, ".exe");
    if (exe >= 0) {
        if (command.GetLength() > 0 && command[0] == '"')
            return command;
        CString quoted = command;
        quoted.Insert(exe + 4, "\"");
        return "\"" + quoted;
    }
    char program[256] = {};
    // The document is looked up in the current folder; the program's path lands in a 256-byte
    // zeroed buffer.
    FindExecutableA(command, ".", program);
    // A dot anywhere in the result is taken to mean a program was found; an empty buffer holds
    // none.
    if (std::strchr(program, '.'))
        return "\"" + CString(program) + "\" \"" + command + "\"";
    return command;
}

ProgramGroupResult RunProgramGroupStep(const std::function<CString(const CString&)>& expandMacros,
                                       const CString& uninstaller) {
    ProgramGroupResult result;
    const CSetupScript& script = GetSetupScript();
    CString group;
    // Without a group the result has sent false and no failures.
    if (!script.GetValue("Group", "Group", group))
        return result;
    ProgmanConversation conv;
    if (!ProgmanConnect(conv))
        return result;
    // From here on, DDE has started, whatever Program Manager does.
    result.sent = true;
    // A desktop without Program Manager has no menu to put the group in: nothing to fail.
    if (!conv.conversation) {
        ProgmanDisconnect(conv);
        return result;
    }

    auto showGroup = FormatCommand("ShowGroup", {group}, {1u});
    // "[ShowGroup(q,1)]" and "[CreateGroup(q)]" are both 15 characters plus the quoted name q, so
    // this check also keeps CreateGroup within the limit before any group is made.
    if (!showGroup || showGroup->GetLength() > kProgmanCommandLimit ||
        !ProgmanCreateGroup(conv, group) || !ProgmanShowGroup(conv, group, 1)) {
        // Items sent without their group would land in whichever group is current.
        result.failures.push_back("the program group \"" + group.str() + "\" could not be made" +
                                  (showGroup ? "" : ": its name holds a control character"));
        ProgmanDisconnect(conv);
        return result;
    }

    CString item;
    for (short number = 1; number <= kLastItem && script.GetNumberedValue("Group", number, item);
         ++number) {
        // Macros are expanded before the split, so a TAB inside an expanded value adds a field.
        CString rest = expandMacros(item);
        CString title, command, iconFile;
        if (!SplitField(title, rest, '\t') || !SplitField(command, rest, '\t') ||
            !SplitField(iconFile, rest, '\t')) {
            aqx::Log(aqx::LogLevel::warning, "group item %d lacks its TABs, skipped: %s", number,
                     item.GetString());
            continue;
        }
        CString commandLine = MakeItemCommandLine(command);
        WORD iconIndex = IconIndex(rest);
        // Built again only to give the reason when the replace fails.
        auto add = AddItemCommand(title, commandLine, iconFile, iconIndex);
        if (ProgmanReplaceItem(conv, title, commandLine, iconFile, iconIndex))
            continue;
        std::string why;
        if (!add) {
            why = "a field holds a control character";
        } else if (add->GetLength() > kProgmanCommandLimit) {
            // Example: the message reads "its command is over 255 characters".
            why = "its command is over " + std::to_string(kProgmanCommandLimit) + " characters";
        } else {
            // What Program Manager does not say, the shell can: an item that cannot start.
            why = aqx::StartFailureSentence(aqx::ResolveCommandLine(commandLine.str()));
            if (why.empty())
                why = "Program Manager did not make it (the log says why)";
        }
        result.failures.push_back("group item " + std::to_string(number) + " (\"" + title.str() +
                                  "\"): " + why);
    }
    if (!uninstaller.IsEmpty()) {
        CString name;
        script.GetValue("General", "Name", name);
        // Example: with "General" / "Name" set to Editor the title is "Uninstall Editor"; with no
        // name it is "Uninstall " followed by the group's name.
        CString title = CString("Uninstall ") + (name.IsEmpty() ? group : name);
        // The uninstaller path is quoted whole, with no icon file and icon index 0.
        if (!ProgmanReplaceItem(conv, title, "\"" + uninstaller + "\"", "", 0))
            result.failures.push_back("the group item \"" + title.str() + "\" could not be made");
    }
    // Reached after every item, so the conversation and DDE instance are released whatever failed.
    ProgmanDisconnect(conv);
    return result;
}
