// Run-time class records: a class's name and schema and the function that makes an object
// of it, so that a caller that knows only the name ("CBmpBtn") can create the object.
//
// A class enters its record into the process-wide list with a static AFX_CLASSINIT
// beside its definition, so the list is complete when main starts. From a static library
// that is only so when the program links the class's object file, that is when it names
// the class somewhere (RUNTIME_CLASS, a cast, a member).
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/win32.h"

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();

    // A new object of the class (the caller owns it), or null when it cannot be made.
    CObject* CreateObject() const;
    // The entered class of that name (compared exactly), or null.
    static const CRuntimeClass* FromName(LPCSTR className);
};

struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* newClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
