/*
 * Unpacks an archive by handing it to the current transaction's InstallArchive and turning the
 * engine's per-file reports into the extractor's fields and dialog commands. ExtractionReports
 * writes m_strCurrentFile or m_nPercent before sending the matching WM_COMMAND, so the dialog's
 * handlers, which read them through g_currentExtractor, see the new values; g_currentExtractor
 * must point at this extractor while Extract runs.
 */
#include "install/archive_extractor.h"

#include <string>

#include "archive/archive_reader.h"
#include "engine/transaction.h"
#include "install/display_pump.h"
#include "install/install_events.h"
#include "install/progress_dlg.h"
#include "platform/core/log.h"

CArchiveExtractor* g_currentExtractor = nullptr;

namespace {

// Carries the engine's reports to the dialog as the extraction's commands.
class ExtractionReports : public aqx::InstallObserver {
  public:
    explicit ExtractionReports(CArchiveExtractor& extractor) : m_extractor(extractor) {}

    void OnFileStart(const aqx::FileJob& job, std::size_t, std::size_t) override {
        m_extractor.m_strCurrentFile = job.shown;
        if (m_extractor.m_pDialog)
            m_extractor.m_pDialog->SendMessage(WM_COMMAND, kEntryNameCommand, 0);
    }
    // A failed entry is reported here and flagged in m_reported, so Extract does not report the
    // same failure a second time; the percentage does not move for it.
    void OnFileDone(const aqx::FileJob& job, std::size_t index, std::size_t count) override {
        if (!job.failure.empty()) {
            ReportFileFailed(job.target, job.failure);
            m_reported = true;
            return;
        }
        ReportFileInstalled(job.target);
        // index counts from zero, so with 4 files the second gives 100 * 2 / 4 = 50 and the last
        // 100 * 4 / 4 = 100.
        m_extractor.m_nPercent = static_cast<int>(100 * (index + 1) / count);
        if (m_extractor.m_pDialog)
            m_extractor.m_pDialog->SendMessage(WM_COMMAND, kPercentCommand, 0);
        LetDisplayCatchUp();
    }
    void OnIdle() override { LetDisplayCatchUp(); }

    bool m_reported = false;

  private:
    CArchiveExtractor& m_extractor;
};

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
    aqx::Log(aqx::LogLevel::info, "extracting %s into %s", path, m_strTargetFolder.GetString());
    aqx::Transaction* transaction = aqx::CurrentTransaction();
    ExtractionReports reports(*this);
    // The reason used when no transaction is current.
    std::string why = "no installation is under way";
    if (!transaction || !transaction->InstallArchive(path, m_strTargetFolder.str(), reports, why)) {
        CString failed = transaction ? CString(transaction->FailedTarget()) : CString(path);
        ++m_nFailures;
        m_strFailure = failed + ": " + why;
        if (!reports.m_reported)
            ReportFileFailed(failed, why);
    }
    // The bar is set to 100 whether or not the archive installed, so the dialog ends full either
    // way.
    m_nPercent = 100;
    if (m_pDialog)
        m_pDialog->SendMessage(WM_COMMAND, kPercentCommand, 0);
    return true;
}
