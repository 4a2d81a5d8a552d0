// The "PROGMAN" DDE service: Program Manager's group commands on the freedesktop menus.
//
// A group is a submenu of the applications menu: a directory entry
// $XDG_DATA_HOME/desktop-directories/aqx-<group>.directory naming it and a merged menu file
// $XDG_CONFIG_HOME/menus/applications-merged/aqx-<group>.menu that gathers the items of its
// category. An item is a desktop entry $XDG_DATA_HOME/applications/aqx-<group>-<title>.desktop
// whose Exec runs the item's command line as WinExec would (program and existing files as
// host paths, a Windows program through wine, a document through its application's
// desktop entry). <group> and <title> are made of ASCII letters, digits and dashes and end in
// a hash of the whole name, so every name gives a safe file name of its own; names compare
// without regard to case, as Program Manager compares them, so an item added again under
// the same title replaces its entry instead of adding a second one.
//
// Commands served: CreateGroup(name) and ShowGroup(name, show) make a group the current
// one; ReplaceItem(title) removes the current group's item of that title; AddItem(command,
// title, icon file, icon index) writes an item into the current group (the icon becomes the
// entry's Icon when the file exists; the index has no meaning there). An item whose
// program lies on an unmapped drive or in a folder that does not exist is refused: it could
// never run. Every file is written whole or not at all.
#pragma once

#include <string_view>

namespace aqx {

// Carries out an execute string sent on a conversation with topic "PROGMAN", command after
// command, stopping at the first that fails. False when the string is malformed or a
// command failed.
bool ExecuteProgmanCommands(std::string_view topic, std::string_view text);

}  // namespace aqx
