// The codec's working tables: one set for the whole process, shared by every codec object,
// so one conversion may run at a time, on one thread.
#pragma once

#include "platform/core/win32.h"

namespace aqx::lzhuf {

struct WorkingTables {
    BYTE* ring = nullptr;          // kRingBytes
    short* leftLinks = nullptr;    // kLeftLinks
    short* rightLinks = nullptr;   // kRightLinks
    short* parentLinks = nullptr;  // kParentLinks
    WORD* frequencies = nullptr;   // kFrequencies
    WORD* childLinks = nullptr;    // kChildLinks
    WORD* parentNodes = nullptr;   // kParentNodes

    bool Exist() const { return ring != nullptr; }
};

WorkingTables& GetWorkingTables();

// Frees any tables that exist, then allocates all seven, zero-filled: a ring that starts
// zeroed makes the encoder's output depend on its input alone.
void AllocateWorkingTables();
// Frees every table that exists and clears its pointer.
void FreeWorkingTables();

}  // namespace aqx::lzhuf
