// Global memory blocks: the kernel's movable, lockable heap blocks.
//
// A block is addressed through its handle and reached only between GlobalLock and
// GlobalUnlock. Allocation failures return null rather than throwing.
#pragma once

#include <cstddef>

#include "platform/core/win32.h"

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A block of bytes bytes (zero-filled with GMEM_ZEROINIT), or null when memory runs out.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's address; each call counts one lock.
void* GlobalLock(HGLOBAL block);
// Counts one lock off; TRUE while the block stays locked, FALSE once it is unlocked (or
// was not locked at all).
BOOL GlobalUnlock(HGLOBAL block);
// Null on success; the handle back when the block cannot be freed (it is still locked).
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
