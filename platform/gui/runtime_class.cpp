/*
 * Holds the process-wide list of class records that each AFX_CLASSINIT appends to, finds a record
 * by exact name, and makes objects through a record's factory pointer.
 */
#include "platform/gui/runtime_class.h"

#include <cstring>
#include <vector>

namespace {

// Filled by static initialisers in any order, so made on first use.
std::vector<const CRuntimeClass*>& ClassList() {
    static std::vector<const CRuntimeClass*> list;
    return list;
}

}  // namespace

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR className) {
    if (!className)
        return nullptr;
    // Linear scan; when two records share a name, the one entered earlier wins.
    for (const CRuntimeClass* entered : ClassList())
        if (std::strcmp(entered->m_lpszClassName, className) == 0)
            return entered;
    return nullptr;
}

AFX_CLASSINIT::AFX_CLASSINIT(const CRuntimeClass* newClass) {
    ClassList().push_back(newClass);
}
