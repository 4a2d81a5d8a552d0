// The installer's program group: Program Manager's commands sent over DDE.
//
// The group and its items come from the setup script's "Group" section; each command is the
// whole text of one execute transaction on a conversation with service and topic "PROGMAN".
// Names, titles, command lines and icon files are quoted as the command language needs
// (progman_command.h), so a title such as "Tools, Utilities" stays whole and none can end its
// command and start another; text that cannot be quoted (a control character) is not sent.
// A command holds at most 255 characters: a longer one is refused whole (and logged), never
// cut, so no group or item is ever made from part of a name or command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/desktop/dde.h"

struct ProgmanConversation {
    DWORD instance = 0;            // 0 before DdeInitializeA
    HCONV conversation = nullptr;  // 0 when Program Manager did not answer
};

// The longest command a transaction carries.
inline constexpr int kProgmanCommandLimit = 255;

// Starts DDE as a client and connects to "PROGMAN". False only when DDE cannot start; true
// with conversation 0 when no conversation came about.
bool ProgmanConnect(ProgmanConversation& conv);

// Sends one command; true when Program Manager carried it out; false without a
// conversation, for a command over the limit, or when Program Manager refused it or did not
// answer in time.
bool ProgmanExecute(ProgmanConversation& conv, LPCSTR command);

// Ends the conversation and releases the instance, each if there is one; both fields are 0
// afterwards.
void ProgmanDisconnect(ProgmanConversation& conv);

bool ProgmanCreateGroup(ProgmanConversation& conv, LPCSTR name);
bool ProgmanShowGroup(ProgmanConversation& conv, LPCSTR name, WORD showCommand);
// Sends "[ReplaceItem(title)]" and then the add-item command, so that an item of that title
// is replaced instead of added twice. When the add-item command would be over the limit or
// cannot be quoted, neither is sent: the old item stays.
bool ProgmanReplaceItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine,
                        LPCSTR iconFile, WORD iconIndex);
bool ProgmanAddItem(ProgmanConversation& conv, LPCSTR title, LPCSTR commandLine, LPCSTR iconFile,
                    WORD iconIndex);

// The client's DDE callback: it serves nothing and answers every transaction with 0.
HDDEDATA ProgmanCallback(UINT type, UINT format, HCONV conversation, HSZ string1, HSZ string2,
                         HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// The command line of an item: a program path up to ".exe" is quoted (arguments after it
// stay outside the quotes); a document is given as its quoted associated program and the
// quoted document; a document without an associated program, or a command that starts with
// a quote, is returned unchanged.
CString MakeItemCommandLine(const CString& command);

struct ProgramGroupResult {
    bool sent = false;  // the script names a group and DDE started (Program Manager or not)
    std::vector<std::string> failures;  // a line for each part of the group not made
};

// The group step of the post-install actions, without bringing the billboard back to the
// top (the caller's window does that): reads "Group" / "Group" (used literally), connects,
// creates and shows the group, and sends the numbered "Group" items 1, 2, ... up to 999,
// stopping at the first absent number. Each item has its macros expanded with
// expandMacros, then is split at TABs into title, command and icon file, the rest being the
// icon index (its low 16 bits); an item lacking a TAB is skipped and logged. A group or an
// item that cannot be sent or that Program Manager refuses is a failure, as an entry of the
// other post-install lists is; when no Program Manager answers there is nothing to fail.
// With an uninstaller (a Windows path), an item "Uninstall NAME" that starts it ends the
// group, NAME being "General" / "Name" (else the group's name).
ProgramGroupResult RunProgramGroupStep(const std::function<CString(const CString&)>& expandMacros,
                                       const CString& uninstaller = CString());
