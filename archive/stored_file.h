// CStoredFile: entries without coding, and files with no known magic, read as they stand.
#pragma once

#include "archive/packed_file.h"

class CStoredFile : public CPackedFile {
  public:
    // On success the unpacked size is the file's length at open (0 for a new file).
    BOOL Open(LPCSTR path, UINT mode, CFileException* error = nullptr) override;
    // Raw bytes through the transfer buffer; both sizes grow with them.
    void WritePacked(const void* data, UINT count) override;

  protected:
    UINT DecodeSome(const BYTE*& data, UINT wanted) override;
};
