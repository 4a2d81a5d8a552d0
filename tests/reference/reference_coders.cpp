#include "tests/reference/reference_coders.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace aqx::test {
namespace {

class BitSink {
  public:
    void PutBit(int bit) {
        if (bit)
            m_rack |= m_mask;
        m_mask >>= 1;
        if (m_mask == 0) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_rack));
            m_rack = 0;
            m_mask = 0x80;
        }
    }
    void PutBits(unsigned code, int n) {
        for (int bit = n - 1; bit >= 0; --bit)
            PutBit((code >> bit) & 1);
    }
    std::vector<std::uint8_t> Finish() {
        if (m_mask != 0x80)
            m_bytes.push_back(static_cast<std::uint8_t>(m_rack));
        return m_bytes;
    }

  private:
    std::vector<std::uint8_t> m_bytes;
    int m_rack = 0;
    int m_mask = 0x80;
};

// Reads a coded entry bit by bit, most significant bit first.
class BitSource {
  public:
    explicit BitSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    // The next n bits as a number, the first bit highest; false when the bytes end first.
    bool GetBits(int n, int& value) {
        value = 0;
        for (int i = 0; i < n; ++i) {
            if (m_next / 8 >= m_bytes.size())
                return false;
            int bit = (m_bytes[m_next / 8] >> (7 - m_next % 8)) & 1;
            ++m_next;
            value = value << 1 | bit;
        }
        return true;
    }

  private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_next = 0;  // bits taken
};

ReferenceDecoded Ended(ReferenceDecoded& decoded, ReferenceEnd end) {
    decoded.end = end;
    return std::move(decoded);
}

}  // namespace

// ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> ReferenceLzw(const std::string& data) {
    // The known strings, each as the code of its prefix and its last byte. Which codes are
    // put out depends only on which strings are known, not on how they are looked up.
    std::map<std::pair<int, int>, int> known;
    int nextCode = 259, codeBits = 9, widenAt = 511;
    auto reset = [&] {
        known.clear();
        nextCode = 259;
        codeBits = 9;
        widenAt = 511;
    };
    BitSink out;
    int stringCode = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
        int byte = static_cast<std::uint8_t>(data[i]);
        auto found = known.find({stringCode, byte});
        if (found != known.end()) {
            stringCode = found->second;
            continue;
        }
        known[{stringCode, byte}] = nextCode++;
        out.PutBits(stringCode, codeBits);
        stringCode = byte;
        if (nextCode > 32767) {
            out.PutBits(258, codeBits);
            reset();
        } else if (nextCode > widenAt) {
            out.PutBits(257, codeBits);
            ++codeBits;
            widenAt = 2 * widenAt + 1;
        }
    }
    out.PutBits(stringCode, codeBits);
    out.PutBits(256, codeBits);
    return out.Finish();
}

ReferenceDecoded ReferenceDecodeLzw(std::span<const std::uint8_t> coded, std::size_t unpackedSize) {
    constexpr int kEnd = 256, kWiden = 257, kRestart = 258, kFirst = 259;
    // The format's dictionary table has 35,023 slots, a code's slot being its number.
    constexpr int kSlots = 35023;
    // Code kFirst + i is the string of an earlier code and one byte more.
    struct Definition {
        int prefix = 0;
        std::uint8_t byte = 0;
    };
    std::vector<Definition> dictionary;
    auto stringOf = [&](int code) {
        std::string text;
        for (; code >= kFirst; code = dictionary[code - kFirst].prefix)
            text += static_cast<char>(dictionary[code - kFirst].byte);
        text += static_cast<char>(code);
        std::reverse(text.begin(), text.end());
        return text;
    };
    BitSource in(coded);
    ReferenceDecoded decoded;
    int codeBits = 9;
    int previous = -1;  // the last string's code; -1 before a first code
    while (decoded.bytes.size() < unpackedSize) {
        int code = 0;
        if (!in.GetBits(codeBits, code))
            return Ended(decoded, ReferenceEnd::ranOut);
        if (code == kEnd)
            return Ended(decoded, ReferenceEnd::endCodeEarly);
        if (previous < 0) {
            // The writer starts with a byte, there being no string to extend yet.
            if (code > 255)
                return Ended(decoded, ReferenceEnd::badCode);
            decoded.bytes += static_cast<char>(code);
            previous = code;
            continue;
        }
        if (code == kWiden) {
            if (codeBits == 15)
                return Ended(decoded, ReferenceEnd::badCode);
            ++codeBits;
            continue;
        }
        if (code == kRestart) {
            codeBits = 9;
            dictionary.clear();
            previous = -1;
            continue;
        }
        // Definitions go on past the last code 15 bits can name (no later code can use them,
        // and the writer restarts before it makes one), until one would need a slot the table
        // does not have: that ends the entry.
        const int nextCode = kFirst + static_cast<int>(dictionary.size());
        if (nextCode >= kSlots)
            return Ended(decoded, ReferenceEnd::badCode);
        std::string text;
        if (code < nextCode) {
            text = stringOf(code);
        } else if (code == nextCode) {
            // The writer defined this string with the code it has just put out: the previous
            // string and its own first byte.
            text = stringOf(previous);
            text += text[0];
        } else {
            return Ended(decoded, ReferenceEnd::badCode);
        }
        dictionary.push_back({previous, static_cast<std::uint8_t>(text[0])});
        decoded.bytes += text.substr(0, unpackedSize - decoded.bytes.size());
        previous = code;
    }
    return decoded;
}

// ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> ReferenceLzss(const std::string& data) {
    constexpr int N = 4096, F = 17, kRoot = 4096;
    std::array<int, N> window{};
    std::array<int, N + 1> parent{}, smaller{}, larger{};
    int matchPos = 0;
    auto byteAt = [&](int position) { return window[position % N]; };
    auto linkTo = [&](int p, int c) {  // the parent's link that pointed to p now points to c
        int up = parent[p];
        if (larger[up] == p) {
            larger[up] = c;
        } else {
            smaller[up] = c;
        }
    };
    auto insert = [&](int r) {
        if (r == 0)
            return 0;
        int best = 0;
        int t = larger[kRoot];
        for (;;) {
            int count = 0;
            while (count < F && byteAt(r + count) == byteAt(t + count))
                ++count;
            if (count >= best) {
                best = count;
                matchPos = t;
            }
            if (count == F) {
                parent[r] = parent[t];
                smaller[r] = smaller[t];
                larger[r] = larger[t];
                if (smaller[t])
                    parent[smaller[t]] = r;
                if (larger[t])
                    parent[larger[t]] = r;
                linkTo(t, r);
                parent[t] = 0;
                return F;
            }
            auto& next = byteAt(r + count) > byteAt(t + count) ? larger[t] : smaller[t];
            if (next == 0) {
                next = r;
                parent[r] = t;
                smaller[r] = larger[r] = 0;
                return best;
            }
            t = next;
        }
    };
    auto putInPlace = [&](int p, int c) {
        if (c)
            parent[c] = parent[p];
        linkTo(p, c);
        parent[p] = 0;
    };
    auto remove = [&](int p) {
        if (parent[p] == 0)
            return;
        if (larger[p] == 0)
            return putInPlace(p, smaller[p]);
        if (smaller[p] == 0)
            return putInPlace(p, larger[p]);
        int q = smaller[p];
        while (larger[q])
            q = larger[q];
        putInPlace(q, smaller[q]);
        smaller[q] = smaller[p];
        larger[q] = larger[p];
        if (smaller[q])
            parent[smaller[q]] = q;
        if (larger[q])
            parent[larger[q]] = q;
        parent[q] = parent[p];
        linkTo(p, q);
        parent[p] = 0;
    };

    BitSink out;
    std::size_t input = 0;
    int fill = 0;
    while (fill < F && input < data.size())
        window[1 + fill++] = static_cast<std::uint8_t>(data[input++]);
    if (fill > 0) {
        int pos = 1, lookAhead = fill, matchLength = 0;
        larger[kRoot] = 1;
        parent[1] = kRoot;
        while (lookAhead > 0) {
            if (matchLength > lookAhead)
                matchLength = lookAhead;
            int replace;
            if (matchLength <= 1) {
                out.PutBit(1);
                out.PutBits(window[pos], 8);
                replace = 1;
            } else {
                out.PutBit(0);
                out.PutBits(matchPos, 12);
                out.PutBits(matchLength - 2, 4);
                replace = matchLength;
            }
            for (int i = 0; i < replace; ++i) {
                int slot = (pos + F) % N;
                remove(slot);
                if (input < data.size()) {
                    window[slot] = static_cast<std::uint8_t>(data[input++]);
                } else {
                    --lookAhead;
                }
                pos = (pos + 1) % N;
                if (lookAhead != 0)
                    matchLength = insert(pos);
            }
        }
    }
    out.PutBit(0);
    out.PutBits(0, 12);
    return out.Finish();
}

ReferenceDecoded ReferenceDecodeLzss(std::span<const std::uint8_t> coded,
                                     std::size_t unpackedSize) {
    constexpr int N = 4096;
    std::array<std::uint8_t, N> window{};
    std::array<bool, N> reached{};  // whether a byte of the entry has been stored there
    int pos = 1;
    BitSource in(coded);
    ReferenceDecoded decoded;
    auto put = [&](std::uint8_t byte) {
        decoded.bytes += static_cast<char>(byte);
        window[pos] = byte;
        reached[pos] = true;
        pos = (pos + 1) % N;
    };
    while (decoded.bytes.size() < unpackedSize) {
        int literal = 0;
        if (!in.GetBits(1, literal))
            return Ended(decoded, ReferenceEnd::ranOut);
        if (literal) {
            int byte = 0;
            if (!in.GetBits(8, byte))
                return Ended(decoded, ReferenceEnd::ranOut);
            put(static_cast<std::uint8_t>(byte));
            continue;
        }
        int position = 0;
        if (!in.GetBits(12, position))
            return Ended(decoded, ReferenceEnd::ranOut);
        if (position == 0)
            return Ended(decoded, ReferenceEnd::endCodeEarly);
        int length = 0;
        if (!in.GetBits(4, length))
            return Ended(decoded, ReferenceEnd::ranOut);
        length += 2;
        // The writer matches only strings it has put in the window.
        if (!reached[position])
            return Ended(decoded, ReferenceEnd::badCode);
        // Byte by byte, so that a match may copy the bytes it has just stored.
        for (int i = 0; i < length && decoded.bytes.size() < unpackedSize; ++i)
            put(window[(position + i) % N]);
    }
    return decoded;
}

// ---------------------------------------------------------------------------------------

namespace {

// The adaptive tree that the Huffman writer and decoder keep in step: nodes numbered by
// falling weight, each symbol's code its path from the root (a step to an odd-numbered node
// is 0, to an even one 1).
class HuffModel {
  public:
    static constexpr int kEnd = 256, kEscape = 257;

    HuffModel() {
        m_leafOf.fill(-1);
        m_nodes[0] = {2, -1, false, 1};
        m_nodes[1] = {1, 0, true, kEnd};
        m_nodes[2] = {1, 0, true, kEscape};
        m_leafOf[kEnd] = 1;
        m_leafOf[kEscape] = 2;
    }

    bool Has(int symbol) const { return m_leafOf[symbol] != -1; }
    int LeafOf(int symbol) const { return m_leafOf[symbol]; }
    int Parent(int n) const { return m_nodes[n].parent; }
    bool IsLeaf(int n) const { return m_nodes[n].leaf; }
    int SymbolAt(int leaf) const { return m_nodes[leaf].child; }
    // The node one step below inner node n, bit 0 or 1.
    int Below(int n, int bit) const { return m_nodes[n].child + bit; }

    // A byte seen for the first time: the last node splits into itself and the new leaf.
    void AddLeaf(int c) {
        int last = m_nextFree - 1, copy = m_nextFree, added = m_nextFree + 1;
        m_nextFree += 2;
        m_nodes[copy] = m_nodes[last];
        m_nodes[copy].parent = last;
        m_leafOf[m_nodes[copy].child] = copy;
        m_nodes[last].leaf = false;
        m_nodes[last].child = copy;
        m_nodes[added] = {0, last, true, c};
        m_leafOf[c] = added;
    }

    // After each data byte: its leaf and every node above it gain 1, each node moving to the
    // front of the run of nodes that weighed what it weighed; halved first at the limit.
    void Bump(int c) {
        if (m_nodes[0].weight == 0x8000)
            Halve();
        int n = m_leafOf[c];
        while (n != -1) {
            ++m_nodes[n].weight;
            int m = n;
            while (m > 0 && m_nodes[m - 1].weight < m_nodes[n].weight)
                --m;
            if (m != n) {
                Exchange(n, m);
                n = m;
            }
            n = m_nodes[n].parent;
        }
    }

  private:
    struct Node {
        unsigned weight = 0;
        int parent = 0;
        bool leaf = false;
        int child = 0;  // a leaf's symbol, an inner node's first child
    };

    void FixReferences(int i, int to) {
        if (m_nodes[i].leaf) {
            m_leafOf[m_nodes[i].child] = to;
        } else {
            m_nodes[m_nodes[i].child].parent = to;
            m_nodes[m_nodes[i].child + 1].parent = to;
        }
    }
    void Exchange(int i, int j) {
        FixReferences(i, j);
        FixReferences(j, i);
        std::swap(m_nodes[i].weight, m_nodes[j].weight);
        std::swap(m_nodes[i].leaf, m_nodes[j].leaf);
        std::swap(m_nodes[i].child, m_nodes[j].child);
    }
    // The leaves' weights halved (rounding up) and the tree built afresh from them.
    void Halve() {
        int j = m_nextFree - 1;
        for (int i = m_nextFree - 1; i >= 0; --i) {
            if (!m_nodes[i].leaf)
                continue;
            m_nodes[j] = m_nodes[i];
            m_nodes[j].weight = (m_nodes[j].weight + 1) / 2;
            --j;
        }
        for (int i = m_nextFree - 2; j >= 0; i -= 2, --j) {
            unsigned weight = m_nodes[i].weight + m_nodes[i + 1].weight;
            int k = j + 1;
            while (weight < m_nodes[k].weight)
                ++k;
            --k;
            for (int move = j; move < k; ++move)
                m_nodes[move] = m_nodes[move + 1];
            m_nodes[k] = {weight, 0, false, i};
        }
        for (int i = m_nextFree - 1; i >= 0; --i) {
            if (m_nodes[i].leaf) {
                m_leafOf[m_nodes[i].child] = i;
            } else {
                m_nodes[m_nodes[i].child].parent = i;
                m_nodes[m_nodes[i].child + 1].parent = i;
            }
        }
        m_nodes[0].parent = -1;
    }

    std::array<Node, 515> m_nodes{};
    std::array<int, 258> m_leafOf{};
    int m_nextFree = 3;
};

}  // namespace

std::vector<std::uint8_t> ReferenceHuff(const std::string& data) {
    HuffModel model;
    BitSink out;
    auto putSymbol = [&](int s) {
        int n = model.Has(s) ? model.LeafOf(s) : model.LeafOf(HuffModel::kEscape);
        std::vector<int> bits;
        for (; n != 0; n = model.Parent(n))
            bits.push_back(n % 2 == 0 ? 1 : 0);
        for (auto it = bits.rbegin(); it != bits.rend(); ++it)
            out.PutBit(*it);
        if (!model.Has(s)) {
            out.PutBits(s, 8);
            model.AddLeaf(s);
        }
    };
    for (char ch : data) {
        int byte = static_cast<std::uint8_t>(ch);
        putSymbol(byte);
        model.Bump(byte);
    }
    putSymbol(HuffModel::kEnd);
    return out.Finish();
}

ReferenceDecoded ReferenceDecodeHuff(std::span<const std::uint8_t> coded,
                                     std::size_t unpackedSize) {
    HuffModel model;
    BitSource in(coded);
    ReferenceDecoded decoded;
    while (decoded.bytes.size() < unpackedSize) {
        int n = 0;
        while (!model.IsLeaf(n)) {
            int bit = 0;
            if (!in.GetBits(1, bit))
                return Ended(decoded, ReferenceEnd::ranOut);
            n = model.Below(n, bit);
        }
        int symbol = model.SymbolAt(n);
        if (symbol == HuffModel::kEnd)
            return Ended(decoded, ReferenceEnd::endCodeEarly);
        if (symbol == HuffModel::kEscape) {
            if (!in.GetBits(8, symbol))
                return Ended(decoded, ReferenceEnd::ranOut);
            // The writer escapes only bytes the tree does not hold yet.
            if (model.Has(symbol))
                return Ended(decoded, ReferenceEnd::badCode);
            model.AddLeaf(symbol);
        }
        decoded.bytes += static_cast<char>(symbol);
        model.Bump(symbol);
    }
    return decoded;
}

}  // namespace aqx::test
