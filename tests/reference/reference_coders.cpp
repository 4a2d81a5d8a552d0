#include "tests/reference/reference_coders.h"

#include <array>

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

}  // namespace

// ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> ReferenceLzw(const std::string& data) {
    constexpr int kSlots = 35023;
    struct Slot {
        int code = -1;
        int prefix = 0;
        int byte = 0;
    };
    std::vector<Slot> slots(kSlots);
    int nextCode = 259, codeBits = 9, widenAt = 511;
    auto reset = [&] {
        for (auto& slot : slots)
            slot.code = -1;
        nextCode = 259;
        codeBits = 9;
        widenAt = 511;
    };
    auto find = [&](int prefix, int byte) {
        int slot = (byte << 7) ^ prefix;
        int step = slot == 0 ? 1 : kSlots - slot;
        for (;;) {
            if (slots[slot].code == -1 ||
                (slots[slot].prefix == prefix && slots[slot].byte == byte))
                return slot;
            slot -= step;
            if (slot < 0)
                slot += kSlots;
        }
    };
    BitSink out;
    int stringCode = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
        int byte = static_cast<std::uint8_t>(data[i]);
        int slot = find(stringCode, byte);
        if (slots[slot].code != -1) {
            stringCode = slots[slot].code;
            continue;
        }
        slots[slot] = {nextCode++, stringCode, byte};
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

// ---------------------------------------------------------------------------------------

std::vector<std::uint8_t> ReferenceHuff(const std::string& data) {
    struct Node {
        unsigned weight = 0;
        int parent = 0;
        bool leaf = false;
        int child = 0;
    };
    std::array<Node, 515> nodes{};
    std::array<int, 258> leafOf{};
    leafOf.fill(-1);
    nodes[0] = {2, -1, false, 1};
    nodes[1] = {1, 0, true, 256};
    nodes[2] = {1, 0, true, 257};
    leafOf[256] = 1;
    leafOf[257] = 2;
    int nextFree = 3;

    auto addLeaf = [&](int c) {
        int last = nextFree - 1, copy = nextFree, added = nextFree + 1;
        nextFree += 2;
        nodes[copy] = nodes[last];
        nodes[copy].parent = last;
        leafOf[nodes[copy].child] = copy;
        nodes[last].leaf = false;
        nodes[last].child = copy;
        nodes[added] = {0, last, true, c};
        leafOf[c] = added;
    };
    auto fixReferences = [&](int i, int to) {
        if (nodes[i].leaf) {
            leafOf[nodes[i].child] = to;
        } else {
            nodes[nodes[i].child].parent = to;
            nodes[nodes[i].child + 1].parent = to;
        }
    };
    auto exchange = [&](int i, int j) {
        fixReferences(i, j);
        fixReferences(j, i);
        std::swap(nodes[i].weight, nodes[j].weight);
        std::swap(nodes[i].leaf, nodes[j].leaf);
        std::swap(nodes[i].child, nodes[j].child);
    };
    auto halve = [&] {
        int j = nextFree - 1;
        for (int i = nextFree - 1; i >= 0; --i) {
            if (!nodes[i].leaf)
                continue;
            nodes[j] = nodes[i];
            nodes[j].weight = (nodes[j].weight + 1) / 2;
            --j;
        }
        for (int i = nextFree - 2; j >= 0; i -= 2, --j) {
            unsigned weight = nodes[i].weight + nodes[i + 1].weight;
            int k = j + 1;
            while (weight < nodes[k].weight)
                ++k;
            --k;
            for (int move = j; move < k; ++move)
                nodes[move] = nodes[move + 1];
            nodes[k] = {weight, 0, false, i};
        }
        for (int i = nextFree - 1; i >= 0; --i) {
            if (nodes[i].leaf) {
                leafOf[nodes[i].child] = i;
            } else {
                nodes[nodes[i].child].parent = i;
                nodes[nodes[i].child + 1].parent = i;
            }
        }
        nodes[0].parent = -1;
    };
    auto bump = [&](int c) {
        if (nodes[0].weight == 0x8000)
            halve();
        int n = leafOf[c];
        while (n != -1) {
            ++nodes[n].weight;
            int m = n;
            while (m > 0 && nodes[m - 1].weight < nodes[n].weight)
                --m;
            if (m != n) {
                exchange(n, m);
                n = m;
            }
            n = nodes[n].parent;
        }
    };
    BitSink out;
    auto putSymbol = [&](int s) {
        int n = leafOf[s] != -1 ? leafOf[s] : leafOf[257];
        std::vector<int> bits;
        for (; n != 0; n = nodes[n].parent)
            bits.push_back(n % 2 == 0 ? 1 : 0);
        for (auto it = bits.rbegin(); it != bits.rend(); ++it)
            out.PutBit(*it);
        if (leafOf[s] == -1) {
            out.PutBits(s, 8);
            addLeaf(s);
        }
    };
    for (char ch : data) {
        int byte = static_cast<std::uint8_t>(ch);
        putSymbol(byte);
        bump(byte);
    }
    putSymbol(256);
    return out.Finish();
}

}  // namespace aqx::test
