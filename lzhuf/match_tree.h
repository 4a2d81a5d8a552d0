// The encoder's search for the longest earlier match: 256 binary search trees of ring
// positions, one per first byte, ordered by the 60 bytes that start at each position. The
// parent links let a string be taken out when the ring overwrites it.
#pragma once

#include "lzhuf/lzhuf_format.h"
#include "lzhuf/working_tables.h"

namespace aqx::lzhuf {

class MatchTree {
  public:
    explicit MatchTree(const WorkingTables& tables)
        : m_ring(tables.ring),
          m_left(tables.leftLinks),
          m_right(tables.rightLinks),
          m_parent(tables.parentLinks) {}

    // Empties the 256 trees and marks every position as in no tree.
    void Start();
    // Puts the string at ring position r into its tree and leaves the longest match found
    // in MatchLength and MatchPosition (of equally long matches the nearest wins). A string
    // equal over all 60 bytes takes the place of the earlier one.
    void Insert(int r);
    // Takes the string at ring position p out of its tree, if it is in one.
    void Delete(int p);

    int MatchLength() const { return m_matchLength; }
    // The distance back from the current position, less one: 0 is the byte just written.
    int MatchPosition() const { return m_matchPosition; }

  private:
    // Replaces node old by node r in the tree.
    void Replace(int old, int r);

    BYTE* m_ring;
    short* m_left;
    short* m_right;
    short* m_parent;
    int m_matchLength = 0;
    int m_matchPosition = 0;
};

}  // namespace aqx::lzhuf
