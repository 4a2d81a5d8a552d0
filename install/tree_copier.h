// CTreeCopier: the plain installation, a folder of the distribution copied with all its
// files and subfolders into the destination.
//
// The walk copies the files of a folder before its subfolders and tells the progress
// dialog about each file just before copying it. Subfolders are listed with "*.", so a
// folder whose name holds a dot is neither counted nor copied, and a folder is created at
// the target only when a file is copied into it.
#pragma once

#include "platform/cstring.h"

class CProgressDlg;

class CTreeCopier : public CObject {
  public:
    // The window told about each file (command 1425); null for none.
    void SetDialog(CProgressDlg* dialog) { m_pDialog = dialog; }

    // Files in folder and, recursively, in its listed subfolders; 0 when it cannot be entered.
    int CountFiles(LPCSTR folder);
    // Copies source over target (full paths without a trailing backslash). False when a level
    // cannot be listed; a file that cannot be copied is skipped, counted in m_nFailedFiles and
    // reported, and the walk goes on.
    bool CopyTree(LPCSTR source, LPCSTR target);

    // Bare names of the files (ListFiles) or of the dot-less subfolders (ListFolders) of
    // folder, or of the current folder when folder is null; folder becomes the current folder.
    // False only when the folder cannot be entered.
    bool ListFiles(CStringArray& files, LPCSTR pattern, LPCSTR folder);
    bool ListFolders(CStringArray& folders, LPCSTR folder);

    CString m_strCurrentFile;  // the file about to be copied
    CProgressDlg* m_pDialog = nullptr;
    int m_nFailedFiles = 0;  // files skipped since the owner last reset it
};

extern CTreeCopier g_treeCopier;
