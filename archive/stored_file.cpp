/*
 * Passes stored bytes through unchanged. Open takes the unpacked size from m_nLimit once the
 * container is open, WritePacked hands bytes straight to the write buffer, and DecodeSome lends
 * slices of the transfer buffer, refilling it only when it is empty.
 */
#include "archive/stored_file.h"

#include <algorithm>

BOOL CStoredFile::Open(LPCSTR path, UINT mode, CFileException* error) {
    m_nKind = kindNone;
    if (!OpenContainer(path, mode, error))
        return FALSE;
    m_nUnpackedSize = static_cast<DWORD>(m_nLimit);
    return TRUE;
}

void CStoredFile::WritePacked(const void* data, UINT count) {
    WriteBuffered(data, count);
}

UINT CStoredFile::DecodeSome(const BYTE*& data, UINT wanted) {
    if (m_nBufCount == 0 && !RefillTransfer())
        return 0;
    UINT take = std::min<UINT>(wanted, static_cast<UINT>(m_nBufCount));
    data = m_pBuffer + m_nBufIndex;
    m_nBufIndex += static_cast<int>(take);
    m_nBufCount -= static_cast<int>(take);
    return take;
}
