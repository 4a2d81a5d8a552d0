/*
 * Packs and unpacks whole files with a codec subclass whose write-error and progress hooks throw,
 * so the first fault ends the conversion. Each entry point first opens the source as a check.
 * Convert then runs the codec and turns the thrown fault, a failed start or the codec's stream
 * status after decoding into a Qx10Result. That result holds a one-line message and, for file
 * faults, the system's reason. IsQx10File only compares the leading magic bytes.
 */
#include "lzhuf/qx10_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lzhuf/lzhuf_codec.h"
#include "lzhuf/lzhuf_format.h"
#include "platform/core/file.h"

namespace aqx {
namespace {

// Thrown by the strict codec's hooks to end a conversion at its first fault.
struct ConversionStopped {
    // Set by the hook that threw; Convert turns it into the matching result.
    Qx10Fault fault;
    int error;  // errno of a failed write
};

// A codec whose hooks stop at a failed write, and, when decoding, as soon as a progress
// report finds that the coded bits have run out.
class StrictCodec : public CLzhufCodec {
  public:
    // errno is taken when the hook runs, before unwinding can change it.
    void ReportError(int) override { throw ConversionStopped{Qx10Fault::writeFailed, errno}; }
    // The status is checked at each progress report, so a stream whose bits run out stops at the
    // next report instead of decoding on to its stated length.
    void ReportProgress(DWORD&, DWORD&) override {
        if (GetStreamStatus() == Qx10StreamStatus::endedEarly)
            throw ConversionStopped{Qx10Fault::endedEarly, 0};
    }
};

std::string Quoted(LPCSTR path) {
    return std::string("'") + path + "'";
}

std::string ErrnoText(int error, const char* fallback) {
    // An error of 0 means the failure left no system reason, and fallback stands in.
    return error ? std::strerror(error) : fallback;
}

// Opens the source as a regular file, as a check before the codec opens it again.
Qx10Result CheckSource(LPCSTR source, std::uint64_t& length) {
    CFile file;
    CFileException failure;
    if (!file.Open(source, CFile::modeRead, &failure)) {
        std::string reason = ErrnoText(failure.m_lOsError, "it cannot be opened");
        return {Qx10Fault::sourceUnreadable, "cannot read " + Quoted(source) + ": " + reason,
                reason};
    }
    length = file.GetLength();
    return {};
}

Qx10Result Convert(LPCSTR source, LPCSTR target, bool encode) {
    StrictCodec codec;
    try {
        // Cleared so that a failed ConvertFile that sets no errno yields the fallback text rather
        // than an earlier call's error.
        errno = 0;
        if (!codec.ConvertFile(source, target,
                               encode ? CodecDirection::encode : CodecDirection::decode)) {
            std::string reason = ErrnoText(errno, "it cannot be created");
            return {Qx10Fault::targetUnwritable, "cannot write " + Quoted(target) + ": " + reason,
                    reason};
        }
    } catch (const ConversionStopped& stopped) {
        if (stopped.fault == Qx10Fault::writeFailed) {
            std::string reason = ErrnoText(stopped.error, "the write failed");
            return {stopped.fault, "cannot write " + Quoted(target) + ": " + reason, reason};
        }
        return {
            stopped.fault, Quoted(source) + " ends before its stated length has been decoded", {}};
    }
    // Packing ends here when no hook threw: there is no stream status to check.
    if (encode)
        return {};
    switch (codec.GetStreamStatus()) {
        case Qx10StreamStatus::complete:
            return {};
        case Qx10StreamStatus::wrongMagic:
            return {Qx10Fault::wrongMagic,
                    Quoted(source) + " is not a QX10 stream (it does not begin with \"QX10\")",
                    {}};
        case Qx10StreamStatus::truncatedLength:
            return {
                Qx10Fault::truncatedLength, Quoted(source) + " ends inside its length field", {}};
        // Falls out of the switch to the same fault the progress hook reports.
        case Qx10StreamStatus::endedEarly:
            break;
    }
    return {Qx10Fault::endedEarly,
            Quoted(source) + " ends before its stated length has been decoded",
            {}};
}

}  // namespace

bool IsQx10File(LPCSTR path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    BYTE magic[sizeof lzhuf::kMagic] = {};
    try {
        // A file shorter than the magic is not a QX10 file.
        if (file.Read(magic, sizeof magic) != sizeof magic)
            return false;
    } catch (const CFileException&) {
        return false;
    }
    return std::memcmp(magic, lzhuf::kMagic, sizeof magic) == 0;
}

Qx10Result PackQx10File(LPCSTR source, LPCSTR target) {
    std::uint64_t length = 0;
    if (Qx10Result checked = CheckSource(source, length); !checked)
        return checked;
    // 0xFFFFFFFF, that is 4,294,967,295, is the largest value the 32-bit length field holds.
    if (length > 0xFFFFFFFFu) {
        return {Qx10Fault::sourceTooLarge,
                Quoted(source) + " is too large: a QX10 stream holds at most 4,294,967,295 bytes",
                {}};
    }
    return Convert(source, target, true);
}

Qx10Result UnpackQx10File(LPCSTR source, LPCSTR target) {
    // The length goes unused here; the check still gives an unreadable source its own fault
    // instead of a failure to write the target.
    std::uint64_t length = 0;
    if (Qx10Result checked = CheckSource(source, length); !checked)
        return checked;
    return Convert(source, target, false);
}

}  // namespace aqx
