// CTreeCopier: the plain installation, a folder of the distribution copied with all its
// files and subfolders into the destination.
//
// The walk copies the files of a folder before its subfolders and tells the progress
// dialog about each file just before copying it; a folder is made at the target only when
// a file is copied into it. Every subfolder is taken, dotted names ("data.old", ".config")
// included; symlinks are never followed and special files (FIFOs, devices) are passed over,
// each with a line in the log. The copy goes through the installation's transaction, which
// checks every target before the first file is written and copies files side by side.
#pragma once

#include "engine/tree_source.h"
#include "platform/core/cstring.h"

class CProgressDlg;

class CTreeCopier : public CObject {
  public:
    // The window told about each file (command 1425); null for none.
    void SetDialog(CProgressDlg* dialog) { m_pDialog = dialog; }

    // Files in folder and, recursively, in its subfolders; 0 when it cannot be entered.
    int CountFiles(LPCSTR folder);
    // Copies source over target (full paths without a trailing backslash). False when a level
    // cannot be listed or a file cannot be copied (m_nFailedFiles counts it, m_strFailure
    // says why); the installation is then rolled back.
    bool CopyTree(LPCSTR source, LPCSTR target);

    // Bare names of the files matching pattern (ListFiles) or of the subfolders
    // (ListFolders) of folder, or of the current folder when folder is null. False only when
    // the folder cannot be entered. The current folder is never changed.
    bool ListFiles(CStringArray& files, LPCSTR pattern, LPCSTR folder);
    bool ListFolders(CStringArray& folders, LPCSTR folder);

    CString m_strCurrentFile;  // the file about to be copied
    CProgressDlg* m_pDialog = nullptr;
    int m_nFailedFiles = 0;  // files not copied since the owner last reset it
    CString m_strFailure;

  private:
    // The listing of a source folder, kept from CountFiles for the CopyTree that follows.
    const aqx::SourceTree& Listing(LPCSTR folder);

    aqx::SourceTree m_listing;
    bool m_bListed = false;
};

extern CTreeCopier g_treeCopier;
