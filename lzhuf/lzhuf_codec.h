// CLzhufCodec: whole-file compression and expansion in the "QX10" stream format.
//
// A codec object converts one source file into one target file, in either direction:
// construct, ConvertFile as often as needed, destroy. The working tables are process-wide
// (see working_tables.h): one conversion at a time, on one thread.
//
// The codec is forgiving by design, as the setup script's compressed load relies on: a
// source without the magic gives an empty target, a stream that ends early is decoded
// with zero bits in place of the missing ones, and write failures are reported through
// ReportError while the conversion goes on. Callers that must not accept a damaged stream
// read GetStreamStatus afterwards (or use qx10_file.h).
#pragma once

#include <cstdio>

#include "platform/core/cstring.h"
#include "platform/core/win32.h"

// How the source of the last decoding turned out. The decoder's output does not depend on
// it; it is there for callers that must tell a damaged stream from a good one.
enum class Qx10StreamStatus {
    complete,         // decoded to its stated length from the coded bits it holds
    wrongMagic,       // the source does not begin with "QX10"; the target stays empty
    truncatedLength,  // the source ends inside the length field; the target stays empty
    endedEarly,       // the coded bits ran out before the stated length was decoded
};

// What a codec object is doing; a progress hook can so tell encoding from decoding.
enum class CodecMode { idle, encoding, decoding };

// Which way a conversion goes.
enum class CodecDirection { decode, encode };

class CLzhufCodec : public CObject {
  public:
    CLzhufCodec();
    ~CLzhufCodec() override;

    // Converts source into target (created or truncated) in the given direction. TRUE means both
    // files could be opened, whatever the source held. A hook that throws stops the conversion;
    // both files are closed and the tables this call allocated are freed on the way out.
    BOOL ConvertFile(LPCSTR source, LPCSTR target, CodecDirection direction);
    // The conversion of ConvertFile between streams the caller opened and closes; the
    // source must be binary and seekable for encoding.
    void ConvertStreams(FILE* source, FILE* target, CodecDirection direction);

    // One conversion between the streams that ConvertFile opened.
    void Encode();
    void Decode();

    // Called with 1 for each byte that cannot be written; the conversion then goes on. The
    // base shows "Error: <code>" through the message reporter (message_reporter.h).
    virtual void ReportError(int code);
    // Called after the first coding step, each time bytes done passes another multiple of
    // 10,240, and once at the end. The base does nothing.
    virtual void ReportProgress(DWORD& done, DWORD& total);

    // Allocate the seven working tables (freeing any that exist first) / free them all.
    void AllocTables();
    void FreeTables();

    // The source of the last (or, from ReportProgress, the current) decoding.
    Qx10StreamStatus GetStreamStatus() const { return m_status; }

    CodecMode m_nMode;
    int m_bOwnTables;  // each conversion allocates the tables at its start and frees them at its
                       // end

  private:
    // The progress check after each coding step: true when bytes done has passed another
    // 10,240 bytes (the first time: after the first step) and a report is due.
    bool ProgressDue() {
        if (m_dwDone <= m_dwThreshold)
            return false;
        m_dwThreshold += 1024;
        if (m_dwThreshold <= m_dwNextReport)
            return false;
        m_dwNextReport += 10240;
        return true;
    }
    void WriteByte(int byte) {
        if (putc_unlocked(byte, m_pTarget) == EOF)
            ReportError(1);
    }

    FILE* m_pSource = nullptr;
    FILE* m_pTarget = nullptr;
    DWORD m_dwDone = 0;  // encoding: source bytes read; decoding: bytes written
    DWORD m_dwThreshold = 0;
    DWORD m_dwNextReport = 0;
    DWORD m_dwTotal = 0;  // encoding: the source's length; decoding: the stated length
    Qx10StreamStatus m_status = Qx10StreamStatus::complete;
};
