// CArchiveExtractor: one archive of the distribution unpacked into its target folder.
//
// Every entry of the name table is written under the target folder at its stored relative
// path, replacing a file already there, and the progress dialog is told the entry's name
// (command 1224) and, after it, the percentage of the archive done (command 1225). Each
// file is written whole or not at all: an entry that is damaged, whose name would leave the
// target folder, or that cannot be written is skipped, reported and counted, and an existing
// file of that name stays as it was. Entries are streamed, so memory does not grow with them.
#pragma once

#include "platform/cstring.h"

class CProgressDlg;

class CArchiveExtractor : public CObject {
  public:
    explicit CArchiveExtractor(CProgressDlg* dialog) : m_pDialog(dialog) {}

    // folder ends with a backslash.
    void SetTargetFolder(LPCSTR folder) { m_strTargetFolder = folder; }
    // Extracts every entry of the archive at path; base is its offset in the file, always 0
    // for the installer's archives. Always true: failures are counted in m_nFailures.
    bool Extract(LPCSTR path, DWORD base);
    // Appends the archive's entry names to m_names; an archive whose frame is broken has none.
    bool ReadNameTable(LPCSTR path);

    CString m_strCurrentFile;  // the entry being extracted, as stored in the name table
    int m_nPercent = 0;        // of this archive, 0 to 100
    CStringArray m_names;
    CString m_strTargetFolder;
    CProgressDlg* m_pDialog;
    int m_nFailures = 0;  // entries not written, and the archive itself when it cannot be read
};

// The extractor at work, read by the progress dialog's handlers.
extern CArchiveExtractor* g_currentExtractor;
