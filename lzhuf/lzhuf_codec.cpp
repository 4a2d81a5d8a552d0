#include "lzhuf/lzhuf_codec.h"

#include <memory>

#include "lzhuf/message_reporter.h"
#include "lzhuf/working_tables.h"
#include "platform/core/file.h"

namespace {

struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using StreamHandle = std::unique_ptr<FILE, StreamCloser>;

// Larger buffers than the default spare system calls; the bytes still pass one by one.
constexpr std::size_t kStreamBuffer = 64 * 1024;

}  // namespace

CLzhufCodec::CLzhufCodec() : m_nMode(CodecMode::idle), m_bOwnTables(1) {}

CLzhufCodec::~CLzhufCodec() = default;

BOOL CLzhufCodec::ConvertFile(LPCSTR source, LPCSTR target, CodecDirection direction) {
    StreamHandle in(aqx::OpenStream(source, "rb"));
    if (!in)
        return FALSE;
    StreamHandle out(aqx::OpenStream(target, "wb"));
    if (!out)
        return FALSE;
    std::setvbuf(in.get(), nullptr, _IOFBF, kStreamBuffer);
    std::setvbuf(out.get(), nullptr, _IOFBF, kStreamBuffer);
    ConvertStreams(in.get(), out.get(), direction);
    // A failed flush has been reported already; a failure only the close sees has not.
    bool reported = std::ferror(out.get()) != 0;
    if (std::fclose(out.release()) != 0 && !reported)
        ReportError(1);
    return TRUE;
}

void CLzhufCodec::ConvertStreams(FILE* source, FILE* target, CodecDirection direction) {
    m_dwDone = m_dwThreshold = m_dwNextReport = 0;
    m_pSource = source;
    m_pTarget = target;
    struct Finish {
        CLzhufCodec& codec;
        bool freeTables;
        ~Finish() {
            if (freeTables)
                codec.FreeTables();
            codec.m_pSource = codec.m_pTarget = nullptr;
        }
    };
    // Without tables of its own a codec uses those its caller allocated; should there be
    // none, it makes them and leaves them for the caller's FreeTables.
    if (m_bOwnTables || !aqx::lzhuf::GetWorkingTables().Exist())
        AllocTables();
    Finish finish{*this, m_bOwnTables != 0};
    if (direction == CodecDirection::encode) {
        Encode();
    } else {
        Decode();
    }
    if (std::fflush(target) != 0)
        ReportError(1);
}

void CLzhufCodec::ReportError(int code) {
    CString message;
    message.Format("Error: %d", code);
    aqx::ShowLzhufMessage(message);
}

void CLzhufCodec::ReportProgress(DWORD&, DWORD&) {}

void CLzhufCodec::AllocTables() {
    aqx::lzhuf::AllocateWorkingTables();
}

void CLzhufCodec::FreeTables() {
    aqx::lzhuf::FreeWorkingTables();
}
