// The DDE management library (DDEML), client side, over an in-process table of services.
//
// A conversation is made with a service registered in this process by name; a service
// receives the text of each execute transaction sent to it. No other process is reached:
// the services stand in for the programs that would answer on Windows ("PROGMAN", the desktop
// menu integration of progman_service.h, is registered from the start). Names compare
// without regard to case, as DDE's string handles do. All calls are synchronous: a
// transaction is complete when DdeClientTransaction returns, so its time-out never runs out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/win32.h"

using ULONG_PTR = std::uintptr_t;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

struct HCONV__;
struct HSZ__;
struct HDDEDATA__;
using HCONV = HCONV__*;
using HSZ = HSZ__*;
using HDDEDATA = HDDEDATA__*;

struct CONVCONTEXT;
using PCONVCONTEXT = CONVCONTEXT*;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ string1,
                                 HSZ string2, HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// DdeInitializeA flags.
inline constexpr DWORD APPCLASS_STANDARD = 0x00000000;
inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD CBF_FAIL_ALLSVRXACTIONS = 0x0003F000;

// Transaction types.
inline constexpr UINT XCLASS_FLAGS = 0x4000;
inline constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;

inline constexpr int CP_WINANSI = 1004;
inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
// A transaction's result word when the service took the data.
inline constexpr DWORD DDE_FACK = 0x8000;

// DdeGetLastError values.
inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;

// Registers an instance: *instance must be 0 and callback set. DMLERR_NO_ERROR on success,
// with *instance the new identifier; the callback receives no transactions here, as the
// table holds no servers of this process's own making.
UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD reserved);
// Releases an instance with its conversations, strings and data.
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);

// A handle for a string of at most 255 characters in the ANSI code page (CP_WINANSI or 0);
// 0 on failure.
HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ string);

// A conversation with the service on the topic; 0 when no such service is registered.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
BOOL DdeDisconnect(HCONV conversation);

// A data object holding size bytes of source from offset; 0 on failure.
HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT commands);
BOOL DdeFreeDataHandle(HDDEDATA data);

// Sends a transaction. Only XTYP_EXECUTE is served: data is the command text, given as a
// handle when size is -1 (the call then owns and frees the handle) or as bytes; the text ends
// at its first NUL byte. Synchronous only (TIMEOUT_ASYNC fails). Returns non-zero when the
// service accepted the command, 0 otherwise; *result gets DDE_FACK or 0.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, LPDWORD result);

namespace aqx {

// What a service does with one execute command on a topic; true when it carried it out.
using DdeExecuteHandler = std::function<bool(std::string_view topic, std::string_view command)>;

// Registers a service under name, replacing the one of that name; an empty handler removes
// it. Returns the handler it replaced, so that a test can put it back. Conversations already
// made keep talking to the service of their name, whichever handler that now is.
DdeExecuteHandler RegisterDdeService(const std::string& name, DdeExecuteHandler handler);

}  // namespace aqx
