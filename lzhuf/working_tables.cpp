/*
 * Holds the one process-wide set of tables and allocates each zero-filled at its size from the
 * format header. Release deletes a table with delete[] and clears its pointer, and delete[] of a
 * null pointer does nothing. So FreeWorkingTables may run twice, or before any allocation, and
 * then deletes nothing.
 */
#include "lzhuf/working_tables.h"

#include "lzhuf/lzhuf_format.h"

namespace aqx::lzhuf {
namespace {

WorkingTables g_workingTables;

template <typename T>
void Release(T*& table) {
    delete[] table;
    table = nullptr;
}

}  // namespace

WorkingTables& GetWorkingTables() {
    return g_workingTables;
}

void AllocateWorkingTables() {
    FreeWorkingTables();
    WorkingTables& tables = g_workingTables;
    tables.ring = new BYTE[kRingBytes]();
    tables.leftLinks = new short[kLeftLinks]();
    tables.rightLinks = new short[kRightLinks]();
    tables.parentLinks = new short[kParentLinks]();
    tables.frequencies = new WORD[kFrequencies]();
    tables.childLinks = new WORD[kChildLinks]();
    tables.parentNodes = new WORD[kParentNodes]();
}

void FreeWorkingTables() {
    WorkingTables& tables = g_workingTables;
    Release(tables.ring);
    Release(tables.leftLinks);
    Release(tables.rightLinks);
    Release(tables.parentLinks);
    Release(tables.frequencies);
    Release(tables.childLinks);
    Release(tables.parentNodes);
}

}  // namespace aqx::lzhuf
