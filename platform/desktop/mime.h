// File associations the freedesktop way: the MIME type of a file name from the globs of
// the shared MIME-info database, and the default application of a MIME type from the
// mimeapps.list files that the freedesktop MIME application associations describe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace aqx {

// The MIME type that the "*.ext" globs give a file name, extensions compared without regard
// to case as Windows compares them; empty when none matches. The globs2 files of
// $XDG_DATA_HOME/mime and $XDG_DATA_DIRS/*/mime are read: the heaviest match wins, then
// the longest, then the one of the more important folder; "__NOGLOBS__" in a folder hides
// the globs that less important folders give its type.
std::string MimeTypeOfName(std::string_view name);

// The host path of the desktop entry of a desktop file ID ("org.example.App.desktop"),
// searched in the applications folders of the data folders; a "-" of the ID may stand for
// a subfolder, as desktop file IDs are formed.
std::optional<std::string> FindDesktopFile(std::string_view id);

// The host path of the desktop entry of the application that opens a MIME type: the first
// usable one of the [Default Applications] of the mimeapps.list files in their order of
// precedence, then of the legacy defaults.list files, then of [Added Associations], then of
// the mimeinfo.cache files, leaving out what [Removed Associations] removes. An entry is
// usable when it is an application whose Exec program is found.
std::optional<std::string> DefaultApplicationEntry(const std::string& mimeType);

}  // namespace aqx
