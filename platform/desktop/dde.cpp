/*
 * Emulates the client side of DDEML within the process. One locked table, made on first use, maps
 * numeric handles to instances, string handles, conversations and data objects, and maps service
 * names to handlers. A client initializes an instance, makes string handles for the service and
 * topic, connects, then sends execute transactions, which pass the command text to the service's
 * handler. Uninitializing removes every object the instance owned. String, conversation and data
 * handles draw on one counter, so each new handle gets a new key.
 */
#include "platform/desktop/dde.h"

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/log.h"
#include "platform/desktop/progman_service.h"

namespace aqx {
namespace {

struct Instance {
    PFNCALLBACK callback = nullptr;
    // Kept until DdeGetLastError reads it, which resets it.
    UINT lastError = DMLERR_NO_ERROR;
};

struct Conversation {
    DWORD instance = 0;
    std::string service;  // lower-cased
    std::string topic;
};

struct StringObject {
    DWORD instance = 0;
    std::string text;
};

struct DataObject {
    DWORD instance = 0;
    std::vector<BYTE> bytes;
};

// Everything the library knows; handles are keys into these maps, never addresses.
struct Table {
    std::mutex mutex;
    std::map<DWORD, Instance> instances;
    std::map<std::uintptr_t, StringObject> strings;
    std::map<std::uintptr_t, Conversation> conversations;
    std::map<std::uintptr_t, DataObject> data;
    std::map<std::string, DdeExecuteHandler> services;  // by lower-cased name
    DWORD nextInstance = 1;
    std::uintptr_t nextHandle = 0x100;  // below: the TRUE of a successful transaction

    // PROGMAN is present before any registration, so DdeConnect to it can succeed from the start.
    Table() { services.emplace("progman", ExecuteProgmanCommands); }

    Instance* Find(DWORD instance) {
        auto found = instances.find(instance);
        return found == instances.end() ? nullptr : &found->second;
    }
    // Errors for unknown instances are dropped, as there is nowhere to record them.
    void Fail(DWORD instance, UINT error) {
        if (Instance* known = Find(instance))
            known->lastError = error;
    }
    const StringObject* FindString(DWORD instance, HSZ string) {
        auto found = strings.find(reinterpret_cast<std::uintptr_t>(string));
        // A handle made by another instance is refused as if it were unknown.
        if (found == strings.end() || found->second.instance != instance)
            return nullptr;
        return &found->second;
    }
};

Table& GetTable() {
    // Constructed once, on first use, with the thread-safe initialisation that function-local
    // statics get.
    static Table table;
    return table;
}

template <typename Handle>
Handle MakeHandle(std::uintptr_t key) {
    return reinterpret_cast<Handle>(key);
}

template <typename Handle>
std::uintptr_t KeyOf(Handle handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Map>
void EraseOwnedBy(Map& map, DWORD instance) {
    // Erases every entry owned by instance; the same template serves strings, conversations and
    // data.
    std::erase_if(map, [instance](const auto& item) { return item.second.instance == instance; });
}

}  // namespace

DdeExecuteHandler RegisterDdeService(const std::string& name, DdeExecuteHandler handler) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    std::string key = LowerCopy(name);
    DdeExecuteHandler previous;
    if (auto found = table.services.find(key); found != table.services.end()) {
        previous = std::move(found->second);
        // Erased first because emplace leaves an existing key untouched.
        table.services.erase(found);
    }
    // An empty handler leaves the name unregistered, which removes the service.
    if (handler)
        table.services.emplace(key, std::move(handler));
    return previous;
}

}  // namespace aqx

using aqx::GetTable;
using aqx::KeyOf;
using aqx::MakeHandle;

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD, DWORD) {
    // *instance must be 0 on entry, which is why identifiers start at 1.
    if (!instance || *instance != 0 || !callback)
        return DMLERR_INVALIDPARAMETER;
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    // Instance identifiers have their own counter, separate from the handle counter.
    DWORD id = table.nextInstance++;
    table.instances[id].callback = callback;
    *instance = id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (!table.instances.erase(instance))
        return FALSE;
    aqx::EraseOwnedBy(table.strings, instance);
    aqx::EraseOwnedBy(table.conversations, instance);
    aqx::EraseOwnedBy(table.data, instance);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    aqx::Instance* known = table.Find(instance);
    if (!known)
        return DMLERR_DLL_NOT_INITIALIZED;
    // The error is reported once; reading it resets it to DMLERR_NO_ERROR.
    return std::exchange(known->lastError, DMLERR_NO_ERROR);
}

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (!table.Find(instance))
        return nullptr;
    // With a known instance, the failure is recorded for DdeGetLastError. An unknown instance gets
    // null and no recorded error.
    if (!text || std::strlen(text) > 255 || (codePage != 0 && codePage != CP_WINANSI)) {
        table.Fail(instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    std::uintptr_t key = table.nextHandle++;
    // The text is copied, so the caller's string need not outlive the handle.
    table.strings[key] = {instance, text};
    return MakeHandle<HSZ>(key);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ string) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (!table.FindString(instance, string))
        return FALSE;
    table.strings.erase(KeyOf(string));
    return TRUE;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (!table.Find(instance))
        return nullptr;
    const aqx::StringObject* serviceName = table.FindString(instance, service);
    const aqx::StringObject* topicName = table.FindString(instance, topic);
    if (!serviceName || !topicName) {
        table.Fail(instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    // The conversation holds the lower-cased service name, not the handler, so a later
    // RegisterDdeService under that name changes what it reaches.
    std::string key = aqx::LowerCopy(serviceName->text);
    // Only the existence of a service of that name is checked; the topic is accepted as given.
    if (!table.services.count(key)) {
        table.Fail(instance, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    std::uintptr_t handle = table.nextHandle++;
    table.conversations[handle] = {instance, key, topicName->text};
    return MakeHandle<HCONV>(handle);
}

BOOL DdeDisconnect(HCONV conversation) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    // Any instance's conversation can be ended here, since the handle alone identifies it.
    return table.conversations.erase(KeyOf(conversation)) ? TRUE : FALSE;
}

HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ, UINT,
                             UINT) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (!table.Find(instance))
        return nullptr;
    // The buffer is zero-filled to size, and source + offset is copied in only when source is
    // given.
    aqx::DataObject object{instance, std::vector<BYTE>(size)};
    if (source && size > 0)
        std::memcpy(object.bytes.data(), source + offset, size);
    std::uintptr_t key = table.nextHandle++;
    table.data[key] = std::move(object);
    return MakeHandle<HDDEDATA>(key);
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    auto& table = GetTable();
    std::lock_guard lock(table.mutex);
    return table.data.erase(KeyOf(data)) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conversation, HSZ, UINT, UINT type,
                              DWORD timeout, LPDWORD result) {
    if (result)
        *result = 0;
    auto& table = GetTable();
    std::unique_lock lock(table.mutex);
    std::vector<BYTE> bytes;
    // A size of 0xFFFFFFFF marks data as a data handle rather than bytes.
    bool dataIsHandle = size == 0xFFFFFFFF;
    if (dataIsHandle) {
        // The call owns a handle given to it, whatever becomes of the transaction.
        auto found = table.data.find(KeyOf(reinterpret_cast<HDDEDATA>(data)));
        // The handle is consumed before any check, so it is released even when the transaction
        // then fails. An unknown handle sends empty text.
        if (found != table.data.end()) {
            bytes = std::move(found->second.bytes);
            table.data.erase(found);
        }
    } else if (data) {
        bytes.assign(data, data + size);
    }
    auto found = table.conversations.find(KeyOf(conversation));
    // An unknown conversation has no instance to record an error against.
    if (found == table.conversations.end())
        return nullptr;
    DWORD instance = found->second.instance;
    if (type != XTYP_EXECUTE || timeout == TIMEOUT_ASYNC) {
        // A type other than execute gets DMLERR_NOTPROCESSED; an asynchronous execute gets
        // DMLERR_INVALIDPARAMETER.
        table.Fail(instance, type != XTYP_EXECUTE ? DMLERR_NOTPROCESSED : DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    auto service = table.services.find(found->second.service);
    // The service may have been removed since the connect, because the conversation keeps only its
    // name.
    if (service == table.services.end()) {
        table.Fail(instance, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    // The service runs unlocked, so that it may itself use the library.
    aqx::DdeExecuteHandler handler = service->second;
    // The topic is copied, as the conversation may be disconnected once the lock is released.
    std::string topic = found->second.topic;
    lock.unlock();

    std::string command(bytes.begin(), bytes.end());
    // Cuts the command at its first NUL: the bytes "[A]", NUL, "x" give "[A]".
    command.resize(std::strlen(command.c_str()));
    bool accepted = false;
    try {
        accepted = handler(topic, command);
    } catch (const std::exception& error) {
        aqx::Log(aqx::LogLevel::error, "DDE service failed on \"%s\": %s", command.c_str(),
                 error.what());
    }
    if (!accepted) {
        // Relocked to record the error. Fail ignores the instance if it was uninitialized in the
        // meantime.
        lock.lock();
        table.Fail(instance, DMLERR_NOTPROCESSED);
        return nullptr;
    }
    if (result)
        *result = DDE_FACK;
    // Handle value 1 stands for success. It lies below the first real key, 0x100, so it names no
    // data object and DdeFreeDataHandle on it returns FALSE.
    return MakeHandle<HDDEDATA>(1);
}
