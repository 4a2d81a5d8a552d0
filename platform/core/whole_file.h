// A file written whole or not at all.
//
// Its bytes go to a temporary file beside the target, in the same folder, so that the
// rename that puts it in place never crosses file systems and the target is never seen half
// written; the temporary file is removed when the writer gives up, fails or is destroyed.
// The temporary file is made with O_EXCL and O_NOFOLLOW, so nothing planted at its name is
// followed or written through, under a short hidden name (".~aqx<pid>-<n>", unless the caller
// names it), so that any name the folder takes can be written. The installation engine, the
// INI writer, CFile's modeReplaceOnClose and the tools all write through it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace aqx {

class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile() { Abandon(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Begins the file name in the folder open as folder (which must stay open until the end).
    // mode is the temporary file's, as open(2) takes it (the umask applies). An empty
    // temporaryName picks one. False with errno set.
    bool Begin(int folder, std::string name, mode_t mode, std::string temporaryName = {});
    // The same for a host path; its folder is opened here, following symlinks on the way.
    bool Begin(const std::string& hostPath, mode_t mode);

    // The temporary file, open for writing.
    int Descriptor() const { return m_fd; }
    const std::string& TemporaryName() const { return m_temporary; }
    // The temporary file's host path, for writers that open it by name (Begin on a host path).
    std::string TemporaryHostPath() const { return m_folderPath + "/" + m_temporary; }

    bool Write(std::string_view data);
    // Closes the temporary file and renames it over the target; beforeRename, when given,
    // runs in between (the engine keeps the old file aside there) and may refuse. False with
    // errno set, the temporary file removed.
    bool Commit(const std::function<bool()>& beforeRename = nullptr);
    // Closes and removes the temporary file, if there is one.
    void Abandon();

  private:
    int m_folder = -1;
    bool m_ownFolder = false;
    std::string m_folderPath;
    std::string m_name;
    std::string m_temporary;
    int m_fd = -1;
};

// The permissions of the regular file at hostPath, which a file written over it keeps;
// nullopt when there is none.
std::optional<mode_t> RegularFileMode(const std::string& hostPath);

}  // namespace aqx
