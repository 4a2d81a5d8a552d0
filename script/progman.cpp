#include "script/progman.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "platform/shell.h"
#include "script/setup_script.h"
#include "script/strings.h"

namespace {

constexpr DWORD kTransactionTimeout = 1000;
constexpr short kLastItem = 999;

CString AddItemCommand(LPCSTR title, LPCSTR commandLine, LPCSTR iconFile, WORD iconIndex) {
    CString command;
    command.Format("[AddItem(%s,%s,%s,%u)]", commandLine, title, iconFile,
                   static_cast<unsigned>(iconIndex));
    return command;
}

bool IsOverLimit(const CString& command) {
    if (command.GetLength() <= kProgmanCommandLimit)
        return false;
    aqx::Log(aqx::LogLevel::warning, "Program Manager command of %d characters not sent: %s",
             command.GetLength(), command.GetString());
    return true;
}

// The icon index as the C library's atoi reads it, cut to its low 16 bits.
WORD IconIndex(const CString& text) {
    return static_cast<WORD>(std::strtol(text.GetString(), nullptr, 10));
}

}  // namespace

bool ProgmanConnect(ProgmanConversation& conv) {
    conv.idInst = 0;
    conv.hConv = nullptr;
    if (DdeInitializeA(&conv.idInst, ProgmanCallback, APPCLASS_STANDARD | CBF_FAIL_ALLSVRXACTIONS,
                       0) != DMLERR_NO_ERROR) {
        aqx::Log(aqx::LogLevel::warning, "DDE does not start");
        conv.idInst = 0;
        return false;
    }
    HSZ progman = DdeCreateStringHandleA(conv.idInst, "PROGMAN", CP_WINANSI);
    conv.hConv = DdeConnect(conv.idInst, progman, progman, nullptr);
    if (!conv.hConv)
        aqx::Log(aqx::LogLevel::warning, "Program Manager does not answer");
    DdeFreeStringHandle(conv.idInst, progman);
    return true;
}

bool ProgmanExecute(ProgmanConversation& conv, LPCSTR command) {
    if (!conv.hConv)
        return false;
    CString text = command ? command : "";
    if (IsOverLimit(text))
        return false;
    std::array<BYTE, kProgmanCommandLimit + 1> buffer{};
    std::memcpy(buffer.data(), text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
    HDDEDATA data = DdeCreateDataHandle(conv.idInst, buffer.data(),
                                        static_cast<DWORD>(text.GetLength()) + 1, 0, nullptr, 0, 0);
    // The answer is not looked at: a refusal or a time-out leaves the group incomplete, silently.
    DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFF, conv.hConv, nullptr, 0,
                         XTYP_EXECUTE, kTransactionTimeout, nullptr);
    return true;
}

void ProgmanDisconnect(ProgmanConversation& conv) {
    if (conv.hConv)
        DdeDisconnect(conv.hConv);
    if (conv.idInst)
        DdeUninitialize(conv.idInst);
    conv.hConv = nullptr;
    conv.idInst = 0;
}

bool ProgmanCreateGroup(ProgmanConversation& conv, LPCSTR name) {
    CString command;
    command.Format("[CreateGroup(%s)]", name);
    return ProgmanExecute(conv, command);
}

bool ProgmanShowGroup(ProgmanConversation& conv, LPCSTR name, WORD showCommand) {
    CString command;
    command.Format("[ShowGroup(%s,%u)]", name, static_cast<unsigned>(showCommand));
    return ProgmanExecute(conv, command);
}

bool ProgmanReplaceItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine,
                        LPCSTR iconFile, WORD iconIndex) {
    // Checked first: a replace whose add cannot follow would only take the old item away.
    if (IsOverLimit(AddItemCommand(title, commandLine, iconFile, iconIndex)))
        return false;
    CString command;
    command.Format("[ReplaceItem(%s)]", title);
    ProgmanExecute(conv, command);
    return ProgmanAddItem(conv, title, commandLine, iconFile, iconIndex);
}

bool ProgmanAddItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine, LPCSTR iconFile,
                    WORD iconIndex) {
    return ProgmanExecute(conv, AddItemCommand(title, commandLine, iconFile, iconIndex));
}

HDDEDATA ProgmanCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

CString MakeItemCommandLine(const CString& command) {
    int exe = FindNoCase(command, ".exe");
    if (exe >= 0) {
        if (command.GetLength() > 0 && command[0] == '"')
            return command;
        CString quoted = command;
        quoted.Insert(exe + 4, "\"");
        return "\"" + quoted;
    }
    char program[256] = {};
    FindExecutableA(command, ".", program);
    if (std::strchr(program, '.'))
        return "\"" + CString(program) + "\" \"" + command + "\"";
    return command;
}

bool RunProgramGroupStep(const std::function<CString(const CString&)>& expandMacros) {
    const CSetupScript& script = GetSetupScript();
    CString group;
    if (!script.GetValue("Group", "Group", group))
        return false;
    ProgmanConversation conv;
    if (!ProgmanConnect(conv))
        return false;

    CString showGroup;
    showGroup.Format("[ShowGroup(%s,%u)]", group.GetString(), 1u);
    if (showGroup.GetLength() > kProgmanCommandLimit) {
        // Items sent without their group would land in whichever group is current.
        aqx::Log(aqx::LogLevel::warning, "group name too long, no group made: %s",
                 group.GetString());
        ProgmanDisconnect(conv);
        return true;
    }
    ProgmanCreateGroup(conv, group);
    ProgmanShowGroup(conv, group, 1);

    CString item;
    for (short number = 1; number <= kLastItem && script.GetNumberedValue("Group", number, item);
         ++number) {
        CString rest = expandMacros(item);
        CString title, command, iconFile;
        if (!SplitField(title, rest, '\t') || !SplitField(command, rest, '\t') ||
            !SplitField(iconFile, rest, '\t')) {
            aqx::Log(aqx::LogLevel::warning, "group item %d lacks its TABs, skipped: %s", number,
                     item.GetString());
            continue;
        }
        CString commandLine = MakeItemCommandLine(command);
        ProgmanReplaceItem(conv, title, commandLine, iconFile, IconIndex(rest));
    }
    ProgmanDisconnect(conv);
    return true;
}
