// The "PROGMAN" DDE service: Program Manager's group commands on the freedesktop menus.
//
// A group is a submenu of the applications menu: a directory entry
// $XDG_DATA_HOME/desktop-directories/aqx-<group>.directory naming it and a merged menu file
// $XDG_CONFIG_HOME/menus/applications-merged/aqx-<group>.menu that gathers the items of its
// category. An item is a desktop entry $XDG_DATA_HOME/applications/aqx-<group>-<title>.desktop
// whose Exec starts the item's command line as WinExec would (launch.h: a native program
// itself, a Windows program through wine, a document with its application or xdg-open),
// with Terminal=true for a terminal program. Its Icon is the item's icon file (an .ico or a
// bitmap) made a PNG picture $XDG_DATA_HOME/icons/hicolor/<W>x<H>/apps/<entry id>.png, or
// else a theme icon: "text-x-generic" for a document, "application-x-executable" for a
// program. Every value is UTF-8: names and arguments in the Windows code page are converted.
// <group> and <title> are made of ASCII letters, digits and dashes and end in a hash of the
// whole name, so every name gives a safe file name of its own; names compare without regard
// to case, as Program Manager compares them, so an item added again under the same title
// replaces its entry instead of adding a second one.
//
// Commands served: CreateGroup(name) and ShowGroup(name, show) make a group the current
// one; ReplaceItem(title) removes the current group's item of that title; AddItem(command,
// title, icon file, icon index) writes an item into the current group (the index has no
// meaning there). Arguments are read as progman_command.h's ProgmanName reads them. No entry
// is written whose command cannot start: an item naming a file that is not there is refused
// (the command fails); one that this desktop cannot start (a Windows program without wine, a
// document that no application opens) is left out, with a warning in the log. Every file is
// written whole or not at all, and announced to the change hook first (change_hook.h).
#pragma once

#include <string_view>

namespace aqx {

// Carries out an execute string sent on a conversation with topic "PROGMAN", command after
// command, stopping at the first that fails. False when the string is malformed or a
// command failed.
bool ExecuteProgmanCommands(std::string_view topic, std::string_view text);

}  // namespace aqx
