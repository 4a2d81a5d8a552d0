// The program's own resources: a table built into the binary (from res/), to which tests
// may add resources of their own.
//
// Names and types are strings or numbers (MAKEINTRESOURCE); string names compare without
// regard to case, and "#123" names the number 123, as on Windows. The data of each kind:
// - RT_BITMAP: a packed DIB (a bitmap file without its 14-byte file header);
// - RT_STRING: the text of one string, named by its number (not grouped in blocks of 16);
// - RT_GROUP_ICON and RT_GROUP_CURSOR: a whole .ico or .cur file;
// - RT_DIALOG: a dialog template;
// - any other type (such as "PCX"): the bytes of the file as they are.
// Resource data is never freed; pointers to it stay valid for the life of the program.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/win32.h"
#include "platform/gfx/gdi.h"

struct HRSRC__;
using HRSRC = HRSRC__*;

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// System cursors and icons (with a null module).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// The program's module. A null module stands for it too, except where Windows gives a
// null module another meaning (LoadBitmapA, LoadCursorA and LoadIconA then look among the
// system's own, of which only the cursors and the application icon exist here).
HMODULE GetModuleHandleA(LPCSTR moduleName);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes; they stay valid and must not be written.
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
// Copies string id into buffer (at most size - 1 characters and a terminator); returns
// the characters copied, 0 when there is no such string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// Draws the icon at its natural size with its mask: transparent pixels keep the
// destination.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// The icon at a size of its own (0 keeps the icon's); the flags are accepted and ignored.
inline constexpr UINT DI_NORMAL = 0x3;
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flickerFree, UINT flags);

namespace aqx {

struct ResourceEntry {
    LPCSTR type;
    LPCSTR name;
    const BYTE* data;
    std::size_t size;
};

// Adds a table of resources whose data lives as long as the program (res/ does this
// before main). A later entry with the same type and name replaces an earlier one.
void AddResources(const ResourceEntry* entries, std::size_t count);
// Adds one resource with a copy of its bytes (for tests).
void AddResource(LPCSTR type, LPCSTR name, std::vector<BYTE> bytes);
// Takes a resource out again; false when there was none. Handles and data handed out for
// it are no longer valid.
bool RemoveResource(LPCSTR type, LPCSTR name);

// The size and hot spot of an icon or cursor, and the system id for a system one (0 for
// one loaded from resources); false for a handle that names none.
struct IconInfo {
    int width = 0;
    int height = 0;
    POINT hotSpot{0, 0};
    int systemId = 0;
    bool cursor = false;
};
bool GetIconDetails(HICON icon, IconInfo& info);

}  // namespace aqx
