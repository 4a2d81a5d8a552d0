// What every codec's fuzz target checks: the reader on arbitrary coded data, both ways in
// (one Read of the whole size, and piece by piece confined to the entry), against each other
// and against the plain reference decoder, which shares no code with them; then the input
// itself written in two pieces, which must be the reference writer's bytes and must read
// back unchanged through both the reader and the reference decoder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "archive/packed_file.h"
#include "fuzz/fuzz_file.h"
#include "tests/reference/reference_coders.h"

namespace aqx::fuzz {

inline test::ReferenceDecoded ReferenceDecode(PackedKind kind, std::span<const std::uint8_t> coded,
                                              std::size_t unpackedSize) {
    switch (kind) {
        case kindLzw:
            return test::ReferenceDecodeLzw(coded, unpackedSize);
        case kindLzss:
            return test::ReferenceDecodeLzss(coded, unpackedSize);
        default:
            return test::ReferenceDecodeHuff(coded, unpackedSize);
    }
}

inline std::vector<std::uint8_t> ReferenceWrite(PackedKind kind, const std::string& data) {
    switch (kind) {
        case kindLzw:
            return test::ReferenceLzw(data);
        case kindLzss:
            return test::ReferenceLzss(data);
        default:
            return test::ReferenceHuff(data);
    }
}

inline bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

inline void CheckReaders(PackedKind kind, const char* name, const std::uint8_t* data,
                         std::size_t size) {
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
    std::vector<BYTE> wholeBuffer(unpacked);
    UINT got = file->Read(wholeBuffer.data(), unpacked);
    if (got > unpacked)
        __builtin_trap();
    const std::string whole(wholeBuffer.begin(), wholeBuffer.begin() + got);
    std::string pieces;
    EntryDecodeResult result = file->DecodeSelected([&](const BYTE* piece, UINT count) {
        pieces.append(reinterpret_cast<const char*>(piece), count);
        return true;
    });
    if (result.Whole(unpacked) && (got != unpacked || pieces != whole))
        __builtin_trap();

    // Both readers meet the same bits up to the first fault the reference finds, so they
    // agree on every byte before it and must name that fault. Past it the fast reader may go
    // on (it reads the bits after the data as ones and takes some bad codes as the nearest
    // good one), so only its first bytes are compared there.
    test::ReferenceDecoded reference =
        ReferenceDecode(kind, std::span(data + 3, size - 3), unpacked);
    if (reference.bytes.size() > unpacked)
        __builtin_trap();
    if (reference.Whole()) {
        if (!result.Whole(unpacked) || pieces != reference.bytes || whole != reference.bytes)
            __builtin_trap();
        return;
    }
    if (result.Whole(unpacked) || !StartsWith(pieces, reference.bytes) ||
        !StartsWith(whole, reference.bytes))
        __builtin_trap();
    bool named = false;
    switch (reference.end) {
        case test::ReferenceEnd::endCodeEarly:
            named = result.endCodeEarly;
            break;
        case test::ReferenceEnd::ranOut:
            named = result.ranPastData;
            break;
        case test::ReferenceEnd::badCode:
            named = result.malformed;
            break;
        case test::ReferenceEnd::whole:
            break;
    }
    if (!named)
        __builtin_trap();
}

inline std::string FileBytes(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        __builtin_trap();
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

inline void CheckRoundTrip(PackedKind kind, const char* name, const std::uint8_t* data,
                           std::size_t size) {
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

    // The archive is the magic, the two sizes, then the entry's coded bytes.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string file = FileBytes(path);
    if (file.size() < 16)
        __builtin_trap();
    const std::vector<std::uint8_t> coded(file.begin() + 16, file.end());
    if (coded != ReferenceWrite(kind, input))
        __builtin_trap();
    test::ReferenceDecoded decoded = ReferenceDecode(kind, coded, size);
    if (!decoded.Whole() || decoded.bytes != input)
        __builtin_trap();
}

// Both checks for one codec, named for its temporary files.
inline int CheckCodec(PackedKind kind, const char* name, const std::uint8_t* data,
                      std::size_t size) {
    CheckReaders(kind, name, data, size);
    CheckRoundTrip(kind, name, data, size);
    return 0;
}

}  // namespace aqx::fuzz
