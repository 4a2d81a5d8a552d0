/*
 * Emulates global memory handles as heap objects that each own a byte array, the requested size
 * and a lock count. GlobalLock and GlobalUnlock raise and lower the count, and GlobalFree deletes
 * a block only once the count is back at zero.
 */
#include "platform/core/memory.h"

#include <memory>
#include <new>

struct HGLOBAL__ {
    std::unique_ptr<BYTE[]> bytes;
    std::size_t size = 0;
    int locks = 0;
};

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    auto* block = new (std::nothrow) HGLOBAL__;
    if (!block)
        return nullptr;
    // One byte at least, so that an empty block still has an address to lock.
    std::size_t allocated = bytes ? bytes : 1;
    block->bytes.reset((flags & GMEM_ZEROINIT) ? new (std::nothrow) BYTE[allocated]()
                                               : new (std::nothrow) BYTE[allocated]);
    if (!block->bytes) {
        delete block;
        return nullptr;
    }
    // GlobalSize reports the requested size, not the one-byte minimum, so a zero-byte block
    // reports 0.
    block->size = bytes;
    return block;
}

void* GlobalLock(HGLOBAL block) {
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
    if (!block || block->locks == 0)
        return FALSE;
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block)
        return nullptr;
    if (block->locks > 0)
        return block;
    delete block;
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL block) {
    return block ? block->size : 0;
}
