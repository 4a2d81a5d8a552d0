#include "lzhuf/match_tree.h"

#include <algorithm>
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
    // The best match so far as one number, the length above the nearness: a longer match
    // wins, and of equally long ones the nearest. 0 while there is none.
    unsigned best = 0;
    auto keepBest = [&] {
        m_matchLength = static_cast<int>(best >> 12);
        if (best != 0)
            m_matchPosition = kRingMask - static_cast<int>(best & kRingMask);
    };
    m_right[r] = m_left[r] = kEmptyLink;
    // The tree's root has a right link only.
    int root = kTreeRoots + key[0];
    int p = m_right[root];
    if (p == kEmptyLink) {
        m_right[root] = static_cast<short>(r);
        m_parent[r] = static_cast<short>(root);
        keepBest();
        return;
    }
    for (;;) {
        // Both children are loaded while the strings are compared, and the comparison then
        // picks one without a branch, as it picks the best match: which way either goes
        // cannot be predicted, and waiting for mispredicted branches at every level was
        // most of the encoder's time.
        int left = m_left[p];
        int right = m_right[p];
        int difference;
        int equal = CountEqualBytes(key, &m_ring[p], difference);
        int position = ((r - p) & kRingMask) - 1;
        unsigned candidate =
            (static_cast<unsigned>(equal) << 12) | static_cast<unsigned>(kRingMask - position);
        best = std::max(best, equal > kLongestLiteralMatch ? candidate : 0u);
        if (equal >= kLongestMatch)
            break;
        bool goRight = difference >= 0;
        int next = goRight ? right : left;
        if (next == kEmptyLink) {
            (goRight ? m_right : m_left)[p] = static_cast<short>(r);
            m_parent[r] = static_cast<short>(p);
            keepBest();
            return;
        }
        p = next;
    }
    keepBest();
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
