#include "lzhuf/match_tree.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace aqx::lzhuf {
namespace {

// Eight bytes as a number whose most significant byte is the first: comparing two such
// numbers compares the bytes in order.
std::uint64_t LoadInOrder(const BYTE* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

// The number of equal bytes at the start of key and other (60 when all are), the first
// byte being equal already; difference is negative when key's first differing byte is the
// smaller, positive when it is the larger, 0 when all are equal.
int CountEqualBytes(const BYTE* key, const BYTE* other, int& difference) {
    // Eight bytes at a time over bytes 1 to 56, then the last three one by one: both
    // strings lie within the ring and its mirror, which end at byte 59 of the last string.
    for (int offset = 1; offset + 8 <= kLongestMatch - 3; offset += 8) {
        std::uint64_t a = LoadInOrder(key + offset);
        std::uint64_t b = LoadInOrder(other + offset);
        if (a == b)
            continue;
        // The order of the words is that of their first differing bytes.
        difference = a < b ? -1 : 1;
        return offset + std::countl_zero(a ^ b) / 8;
    }
    for (int index = kLongestMatch - 3; index < kLongestMatch; ++index) {
        difference = key[index] - other[index];
        if (difference != 0)
            return index;
    }
    return kLongestMatch;
}

}  // namespace

void MatchTree::Start() {
    for (int root = kTreeRoots; root < kTreeRoots + 256; ++root)
        m_right[root] = kEmptyLink;
    for (int position = 0; position < kRingSize; ++position)
        m_parent[position] = kEmptyLink;
}

void MatchTree::Insert(int r) {
    const BYTE* key = &m_ring[r];
    int difference = 1;
    int p = kTreeRoots + key[0];
    int matchLength = 0;
    int matchPosition = m_matchPosition;
    m_right[r] = m_left[r] = kEmptyLink;
    for (;;) {
        short* link = difference >= 0 ? &m_right[p] : &m_left[p];
        if (*link == kEmptyLink) {
            *link = static_cast<short>(r);
            m_parent[r] = static_cast<short>(p);
            m_matchLength = matchLength;
            m_matchPosition = matchPosition;
            return;
        }
        p = *link;
        int equal = CountEqualBytes(key, &m_ring[p], difference);
        if (equal <= kLongestLiteralMatch)
            continue;
        int position = ((r - p) & kRingMask) - 1;
        if (equal > matchLength) {
            matchPosition = position;
            matchLength = equal;
            if (equal >= kLongestMatch)
                break;
        } else if (equal == matchLength && position < matchPosition) {
            // Of equally long matches the nearest wins.
            matchPosition = position;
        }
    }
    m_matchLength = matchLength;
    m_matchPosition = matchPosition;
    Replace(p, r);
}

void MatchTree::Replace(int old, int r) {
    m_parent[r] = m_parent[old];
    m_left[r] = m_left[old];
    m_right[r] = m_right[old];
    m_parent[m_left[old]] = static_cast<short>(r);
    m_parent[m_right[old]] = static_cast<short>(r);
    int parent = m_parent[old];
    if (m_right[parent] == old) {
        m_right[parent] = static_cast<short>(r);
    } else {
        m_left[parent] = static_cast<short>(r);
    }
    m_parent[old] = kEmptyLink;
}

void MatchTree::Delete(int p) {
    if (m_parent[p] == kEmptyLink)
        return;
    int q;
    if (m_right[p] == kEmptyLink) {
        q = m_left[p];
    } else if (m_left[p] == kEmptyLink) {
        q = m_right[p];
    } else {
        // The rightmost node of p's left subtree takes p's place.
        q = m_left[p];
        if (m_right[q] != kEmptyLink) {
            do {
                q = m_right[q];
            } while (m_right[q] != kEmptyLink);
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = static_cast<short>(q);
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = static_cast<short>(q);
    }
    m_parent[q] = m_parent[p];
    int parent = m_parent[p];
    if (m_right[parent] == p) {
        m_right[parent] = static_cast<short>(q);
    } else {
        m_left[parent] = static_cast<short>(q);
    }
    m_parent[p] = kEmptyLink;
}

}  // namespace aqx::lzhuf
