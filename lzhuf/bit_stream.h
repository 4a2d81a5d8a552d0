// Bit streams over buffered C streams, most significant bit first.
//
// The writer fills each byte from bit 7 down and pads the last one with zero bits. The
// reader sees zero bits past the end of its source and keeps count of them, so that a
// caller can tell whether the coded bits it used ran past the end.
#pragma once

#include <cstdint>
#include <cstdio>

namespace aqx::lzhuf {

// onWriteError() is called for each byte the stream refuses.
template <typename OnWriteError>
class BitWriter {
  public:
    BitWriter(FILE* target, OnWriteError onWriteError)
        : m_target(target), m_onWriteError(onWriteError) {}

    // Writes the low count bits of bits (count at most 32), the highest first.
    void Put(std::uint32_t bits, int count) {
        m_bits = (m_bits << count) | bits;
        m_count += count;
        while (m_count >= 8) {
            m_count -= 8;
            PutByte(static_cast<int>((m_bits >> m_count) & 0xFF));
        }
    }

    // Writes what is left, padded to a whole byte with zero bits.
    void Finish() {
        if (m_count > 0)
            PutByte(static_cast<int>((m_bits << (8 - m_count)) & 0xFF));
        m_count = 0;
    }

    void PutByte(int byte) {
        if (putc_unlocked(byte, m_target) == EOF)
            m_onWriteError();
    }

  private:
    FILE* m_target;
    OnWriteError m_onWriteError;
    std::uint64_t m_bits = 0;  // the pending bits are the low m_count ones
    int m_count = 0;
};

class BitReader {
  public:
    explicit BitReader(FILE* source) : m_source(source) {}

    int GetBit() {
        if (m_count == 0)
            Refill();
        int bit = static_cast<int>(m_bits >> 63);
        m_bits <<= 1;
        --m_count;
        return bit;
    }

    // The next eight bits as a byte.
    int GetByte() {
        if (m_count < 8)
            Refill();
        int byte = static_cast<int>(m_bits >> 56);
        m_bits <<= 8;
        m_count -= 8;
        return byte;
    }

    // True once a bit past the end of the source has been taken.
    bool PassedEnd() const { return m_zeroBytes * 8 > static_cast<std::uint64_t>(m_count); }

  private:
    void Refill() {
        while (m_count <= 56) {
            int byte = m_ended ? EOF : getc_unlocked(m_source);
            if (byte == EOF) {
                m_ended = true;
                byte = 0;
                ++m_zeroBytes;
            }
            m_bits |= static_cast<std::uint64_t>(byte) << (56 - m_count);
            m_count += 8;
        }
    }

    FILE* m_source;
    std::uint64_t m_bits = 0;  // the next bit is the highest; m_count of them are valid
    int m_count = 0;
    bool m_ended = false;
    std::uint64_t m_zeroBytes = 0;  // zero bytes supplied past the end of the source
};

}  // namespace aqx::lzhuf
