#include "install/archive_extractor.h"

#include <string>

#include "archive/archive_extract.h"
#include "archive/archive_reader.h"
#include "install/install_events.h"
#include "install/progress_dlg.h"
#include "platform/log.h"

CArchiveExtractor* g_currentExtractor = nullptr;

namespace {

bool OpenArchive(aqx::ArchiveReader& reader, LPCSTR path) {
    std::string error;
    if (reader.Open(path, error))
        return true;
    aqx::Log(aqx::LogLevel::error, "cannot read the archive %s: %s", path, error.c_str());
    return false;
}

}  // namespace

bool CArchiveExtractor::ReadNameTable(LPCSTR path) {
    aqx::ArchiveReader reader;
    std::string error;
    if (!reader.Open(path, error))
        return true;
    aqx::ArchiveEntry entry;
    while (reader.Next(entry))
        m_names.Add(CString(entry.name));
    return true;
}

bool CArchiveExtractor::Extract(LPCSTR path, DWORD base) {
    // Every archive of the installer starts its file; an archive inside another file would
    // need a reader that starts at base.
    if (base != 0)
        aqx::Log(aqx::LogLevel::warning, "archive %s: offset %lu taken as 0", path,
                 static_cast<unsigned long>(base));
    ReadNameTable(path);
    aqx::ArchiveReader reader;
    if (!OpenArchive(reader, path)) {
        ++m_nFailures;
    } else {
        aqx::Log(aqx::LogLevel::info, "extracting %s (%d entries, %s) into %s", path,
                 reader.NameCount(), aqx::KindName(reader.Kind()), m_strTargetFolder.GetString());
        int count = m_names.GetSize();
        aqx::ArchiveEntry entry;
        for (int k = 0; k < count && reader.Next(entry); ++k) {
            m_strCurrentFile = entry.name;
            if (m_pDialog)
                m_pDialog->SendMessage(WM_COMMAND, kEntryNameCommand, 0);
            CString target = m_strTargetFolder + m_strCurrentFile;
            std::string failure = aqx::ExtractEntry(reader, entry, m_strTargetFolder.str());
            if (failure.empty()) {
                ReportFileInstalled(target);
            } else {
                ++m_nFailures;
                ReportFileFailed(target, CString(failure));
            }
            m_nPercent = 100 * (k + 1) / count;
            if (m_pDialog)
                m_pDialog->SendMessage(WM_COMMAND, kPercentCommand, 0);
        }
    }
    m_nPercent = 100;
    if (m_pDialog)
        m_pDialog->SendMessage(WM_COMMAND, kPercentCommand, 0);
    return true;
}
