// Whole-file packing and unpacking for tools and other callers that must not accept a
// damaged stream or a failed write. Where the plain codec goes on regardless, these stop
// at the first fault and say what it was.
#pragma once

#include <string>

#include "platform/core/win32.h"

namespace aqx {

enum class Qx10Fault {
    none,
    sourceUnreadable,  // the source cannot be opened
    targetUnwritable,  // the target cannot be created
    sourceTooLarge,    // packing: the length does not fit the 32-bit field
    wrongMagic,        // unpacking: the source does not begin with "QX10"
    truncatedLength,   // unpacking: the source ends inside the length field
    endedEarly,        // unpacking: the coded bits end before the stated length
    writeFailed,       // a byte could not be written
};

struct Qx10Result {
    Qx10Fault fault = Qx10Fault::none;
    std::string message;  // one line for the user, empty when there was no fault
    std::string reason;   // the system's reason for a file that cannot be opened or written

    explicit operator bool() const { return fault == Qx10Fault::none; }
};

// True when the file begins with the magic "QX10".
bool IsQx10File(LPCSTR path);

// Packs or unpacks source into target (created or truncated). On a fault the target holds
// whatever was written up to it; the caller decides whether to keep it.
Qx10Result PackQx10File(LPCSTR source, LPCSTR target);
Qx10Result UnpackQx10File(LPCSTR source, LPCSTR target);

}  // namespace aqx
