// CArchiveExtractor: one archive of the distribution unpacked into its target folder.
//
// Every entry of the name table is written under the target folder at its stored relative
// path, replacing a file already there, and the progress dialog is told the entry's name
// (command 1224) and, after it, the percentage of the archive done (command 1225). The
// entries go through the installation's transaction: the whole archive is checked before
// its first file is written (a damaged frame, a name that would leave the folder, a symlink
// or a read-only file in the way refuse it), entries are decoded side by side on every
// core, and an entry that cannot be decoded or written ends the extraction, counted in
// m_nFailures, so that the installation is rolled back.
#pragma once

#include "platform/core/cstring.h"

class CProgressDlg;

class CArchiveExtractor : public CObject {
  public:
    explicit CArchiveExtractor(CProgressDlg* dialog) : m_pDialog(dialog) {}

    // folder ends with a backslash.
    void SetTargetFolder(LPCSTR folder) { m_strTargetFolder = folder; }
    // Extracts every entry of the archive at path; base is its offset in the file, always 0
    // for the installer's archives. Always true: a failure is counted in m_nFailures and
    // described in m_strFailure.
    bool Extract(LPCSTR path, DWORD base);
    // Appends the archive's entry names to m_names; an archive whose frame is broken has none.
    bool ReadNameTable(LPCSTR path);

    CString m_strCurrentFile;  // the entry being extracted, as stored in the name table
    int m_nPercent = 0;        // of this archive, 0 to 100
    CStringArray m_names;
    CString m_strTargetFolder;
    CProgressDlg* m_pDialog;
    int m_nFailures = 0;  // 1 when the archive could not be installed whole
    CString m_strFailure;
};

// The extractor at work, read by the progress dialog's handlers.
extern CArchiveExtractor* g_currentExtractor;
