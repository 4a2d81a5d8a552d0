// What every codec's fuzz target checks: the reader on arbitrary coded data, both ways in
// (one Read of the whole size, and piece by piece confined to the entry), which must
// agree; then the input itself written in two pieces and read back, which must give it
// unchanged.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/packed_file.h"
#include "fuzz/fuzz_file.h"

namespace aqx::fuzz {

inline void CheckReaders(PackedKind kind, const char* name, const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return;
    // The first three bytes give the unpacked size (up to 64 KB, enough to reach every
    // state of the codec); the rest is coded data.
    std::uint32_t unpacked = (data[0] | data[1] << 8 | data[2] << 16) & 0xFFFF;
    std::string coded(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string bytes = std::string(PackedMagic(kind), 8) + Dword(unpacked) +
                        Dword(static_cast<std::uint32_t>(coded.size())) + coded;
    std::string path = WriteInputFile(name, bytes);
    std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindNone));
    if (!file->Open(path.c_str(), CFile::modeRead))
        __builtin_trap();
    std::vector<BYTE> whole(unpacked);
    UINT got = file->Read(whole.data(), unpacked);
    if (got > unpacked)
        __builtin_trap();
    std::string pieces;
    EntryDecodeResult result = file->DecodeSelected([&](const BYTE* piece, UINT count) {
        pieces.append(reinterpret_cast<const char*>(piece), count);
        return true;
    });
    if (result.Whole(unpacked) &&
        (got != unpacked || pieces != std::string(whole.begin(), whole.end()))) {
        __builtin_trap();
    }
}

inline void CheckRoundTrip(PackedKind kind, const char* name, const std::uint8_t* data, std::size_t size) {
    std::string path = WriteInputFile((std::string(name) + "-trip").c_str(), "");
    std::unique_ptr<CPackedFile> writer(CreatePackedFile(nullptr, kind));
    if (!writer->Open(path.c_str(), CFile::modeCreate | CFile::modeWrite))
        __builtin_trap();
    std::size_t half = size / 2;
    writer->WritePacked(data, static_cast<UINT>(half));
    writer->WritePacked(data + half, static_cast<UINT>(size - half));
    writer->Close();
    std::unique_ptr<CPackedFile> reader(CreatePackedFile(path.c_str(), kindNone));
    if (!reader->Open(path.c_str(), CFile::modeRead) || reader->m_nUnpackedSize != size)
        __builtin_trap();
    std::vector<BYTE> back(size);
    if (reader->Read(back.data(), static_cast<UINT>(size)) != size)
        __builtin_trap();
    if (size && std::memcmp(back.data(), data, size) != 0)
        __builtin_trap();
}

// Both checks for one codec, named for its temporary files.
inline int CheckCodec(PackedKind kind, const char* name, const std::uint8_t* data, std::size_t size) {
    CheckReaders(kind, name, data, size);
    CheckRoundTrip(kind, name, data, size);
    return 0;
}

}  // namespace aqx::fuzz
