// The resource table and the loaders of resource bitmaps and strings.
#include "platform/gfx/resource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/gfx/dib_format.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/resource_internal.h"

// The HRSRC handle points at one of these records, and data and size give its bytes. For a table
// entry they point at the table's own bytes. For a resource added at run time they point into
// owned, which must keep its buffer, unchanged, for as long as the record lives.
struct HRSRC__ {
    const BYTE* data = nullptr;
    std::size_t size = 0;
    std::vector<BYTE> owned;  // resources added at run time keep their own copy
};

namespace {

// Only the address of this variable is used, as the program's module handle; its value is never
// read.
int g_programModule;

using Key = std::pair<std::string, std::string>;

// entries owns every record under its normalised (type, name) key. live holds the address of each
// record now in entries, so a handle can be checked before it is dereferenced; a replaced or
// removed record's address leaves live.
struct Registry {
    std::map<Key, std::unique_ptr<HRSRC__>> entries;
    std::set<const HRSRC__*> live;
};

Registry& Resources() {
    // The registry is built on first use and never deleted, so it exists whatever the order of
    // static construction, including for tables added before main.
    static auto* registry = new Registry;
    return *registry;
}

// "#123" for a number (whether given as MAKEINTRESOURCE or as "#123"), the upper-cased
// string otherwise.
std::string NormalName(LPCSTR name) {
    // A numeric id arrives as a pointer value, so MAKEINTRESOURCE(123) becomes "#123".
    if (IS_INTRESOURCE(name))
        return std::string("#").append(std::to_string(reinterpret_cast<std::uintptr_t>(name)));
    std::string text(name);
    // "#0123" becomes "#123", the same key as MAKEINTRESOURCE(123); the mask keeps 16 bits, so
    // "#65659" also becomes "#123". "#" alone or "#12a" is not a number and is upper-cased as
    // text.
    if (text.size() > 1 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        return std::string("#").append(
            std::to_string(std::strtoul(text.c_str() + 1, nullptr, 10) & 0xFFFF));
    }
    // Upper-casing makes "Logo" and "LOGO" one key.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsProgramModule(HMODULE module) {
    // Any other module handle has no resources here.
    return !module || module == GetModuleHandleA(nullptr);
}

void Insert(LPCSTR type, LPCSTR name, std::unique_ptr<HRSRC__> resource) {
    // An entry with a null type or name is dropped without notice.
    if (!type || !name)
        return;
    Registry& registry = Resources();
    Key key{NormalName(type), NormalName(name)};
    // operator[] creates an empty slot for a new key.
    auto& slot = registry.entries[key];
    // The old record's shared icon is dropped and its address leaves live before the assignment
    // below destroys it, so handles to it stop being accepted.
    if (slot) {
        aqx::gdi::ForgetSharedIcon(slot.get());
        registry.live.erase(slot.get());
    }
    registry.live.insert(resource.get());
    slot = std::move(resource);
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Only the program's own module exists; any named module gives null.
    return moduleName ? nullptr : reinterpret_cast<HMODULE>(&g_programModule);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!IsProgramModule(module) || !name || !type)
        return nullptr;
    const Registry& registry = Resources();
    auto found = registry.entries.find({NormalName(type), NormalName(name)});
    return found == registry.entries.end() ? nullptr : found->second.get();
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    // The loaded handle is the record itself; an unknown or stale handle gives null.
    if (!IsProgramModule(module) || !Resources().live.count(resource))
        return nullptr;
    return reinterpret_cast<HGLOBAL>(resource);
}

void* LockResource(HGLOBAL loaded) {
    auto* resource = reinterpret_cast<HRSRC__*>(loaded);
    // There is no module to check here, only whether the record is still registered.
    if (!Resources().live.count(resource))
        return nullptr;
    return const_cast<BYTE*>(resource->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!IsProgramModule(module) || !Resources().live.count(resource))
        return 0;
    return static_cast<DWORD>(resource->size);
}

BOOL FreeResource(HGLOBAL) {
    // Nothing is freed here; the data stays until its resource is replaced or removed.
    return FALSE;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    // A null instance asks for the system's own bitmaps, of which there are none here.
    if (!instance)
        return nullptr;
    HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
    if (!resource)
        return nullptr;
    // The bytes are a packed DIB; a format that cannot be read or pixels that cannot be decoded
    // give null.
    auto format = aqx::ReadDibFormat(resource->data, resource->size);
    if (!format)
        return nullptr;
    auto pixels = aqx::gdi::DecodePackedDib(resource->data, resource->size, *format);
    if (!pixels)
        return nullptr;
    // The bitmap is made with zero size and then takes over the decoded surface.
    auto bitmap = std::make_unique<aqx::gdi::Bitmap>(0, 0);
    bitmap->surface = std::move(*pixels);
    return aqx::gdi::AddObject<HBITMAP>(std::move(bitmap));
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // The buffer is emptied first, so every later failure leaves an empty string.
    buffer[0] = '\0';
    // The id is cut to 16 bits, so id 65543 looks up "#7". A module other than the program's finds
    // nothing.
    HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(static_cast<WORD>(id)), RT_STRING);
    if (!resource)
        return 0;
    const auto* text = reinterpret_cast<const char*>(resource->data);
    // strnlen stops at the end of the resource, so text without a terminator still ends there.
    std::size_t length = strnlen(text, resource->size);
    // With size 4 and the text "Hello", "Hel" is copied and 3 is returned.
    std::size_t copied = std::min(length, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

namespace aqx {

// Only pointers are stored; the table's bytes are not copied.
void AddResources(const ResourceEntry* entries, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto resource = std::make_unique<HRSRC__>();
        resource->data = entries[i].data;
        resource->size = entries[i].size;
        Insert(entries[i].type, entries[i].name, std::move(resource));
    }
}

void AddResource(LPCSTR type, LPCSTR name, std::vector<BYTE> bytes) {
    auto resource = std::make_unique<HRSRC__>();
    resource->owned = std::move(bytes);
    // data is set after the move into owned, so it points at the record's own buffer.
    resource->data = resource->owned.data();
    resource->size = resource->owned.size();
    Insert(type, name, std::move(resource));
}

bool RemoveResource(LPCSTR type, LPCSTR name) {
    if (!type || !name)
        return false;
    Registry& registry = Resources();
    auto found = registry.entries.find({NormalName(type), NormalName(name)});
    if (found == registry.entries.end())
        return false;
    // Same order as a replacement in Insert: the shared icon and the live mark go before the
    // record is destroyed.
    gdi::ForgetSharedIcon(found->second.get());
    registry.live.erase(found->second.get());
    registry.entries.erase(found);
    return true;
}

}  // namespace aqx

namespace aqx::gdi {

// The handle is not checked against live; a null one gives empty bytes.
ResourceBytes BytesOf(HRSRC resource) {
    if (!resource)
        return {};
    return {resource->data, resource->size};
}

}  // namespace aqx::gdi
