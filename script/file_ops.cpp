#include "script/file_ops.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "archive/program_mode.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/core/path.h"
#include "script/paths.h"

bool FolderExists(LPCSTR path) {
    // Entering the folder is the test: a folder that cannot be entered cannot take files.
    char remembered[MAX_PATH * 16] = {};
    DWORD length = GetCurrentDirectoryA(sizeof remembered, remembered);
    bool entered = SetCurrentDirectoryA(path) != FALSE;
    if (length > 0 && length < sizeof remembered)
        SetCurrentDirectoryA(remembered);
    return entered;
}

bool CreateFolderPath(LPCSTR path) {
    std::string work = path ? path : "";
    if (work.empty() || work.back() != '\\')
        work += '\\';
    for (std::size_t at = work.find('\\'); at != std::string::npos; at = work.find('\\', at + 1)) {
        if (at > 0)
            CreateDirectoryA(work.substr(0, at).c_str(), nullptr);
    }
    return true;
}

bool CopyWholeFile(LPCSTR source, LPCSTR target, bool failIfExists) {
    if (failIfExists && FileExists(target))
        return false;
    // Piece by piece rather than one buffer of the whole file, so memory does not grow with
    // the files a distribution carries.
    constexpr UINT kPieceSize = 1 << 20;
    try {
        CFile input;
        CFileException error;
        if (!input.Open(source, CFile::modeRead | CFile::typeBinary, &error)) {
            aqx::Log(aqx::LogLevel::error, "cannot copy %s: %s", source, error.what());
            return false;
        }
        CFile output;
        if (!output.Open(target,
                         CFile::modeCreate | CFile::modeWrite | CFile::typeBinary |
                             CFile::modeReplaceOnClose,
                         &error)) {
            aqx::Log(aqx::LogLevel::error, "cannot write %s: %s", target, error.what());
            return false;
        }
        // No bigger than the file: most files of a distribution are small.
        UINT size = static_cast<UINT>(std::min<std::uint64_t>(input.GetLength(), kPieceSize)) + 1;
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
        if (!buffer) {
            aqx::Log(aqx::LogLevel::error, "cannot copy %s: out of memory", source);
            return false;
        }
        while (UINT got = input.Read(buffer.get(), size))
            output.Write(buffer.get(), got);
        output.Close();
    } catch (const CFileException& error) {
        aqx::Log(aqx::LogLevel::error, "cannot copy %s to %s: %s", source, target, error.what());
        return false;
    }
    if (auto host = aqx::ToHostPath(target))
        aqx::MarkExecutableIfProgram(*host);
    return true;
}
