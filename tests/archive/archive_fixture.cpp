/*
 * Supplies deterministic sample inputs and round-trip helpers for the archive tests. Each
 * generator fills a string to exactly the requested size, so the same arguments always give the
 * same bytes. WriteEntries pushes entries through a CPackedFile opened for writing. ReadEntry and
 * DecodeEntry reopen the archive, select one entry and decode it, either with one Read or piece by
 * piece through a callback. FileBytes and CodedBytes hand back raw file contents for tests that
 * inspect or damage the coded form.
 */
#include "tests/archive/archive_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace aqx::test {

std::string TextData(std::size_t size) {
    static const char* const kWords[] = {"the ",   "installer ", "copies ", "files ",   "into ",
                                         "a ",     "folder ",    "and ",    "archive ", "entries ",
                                         "are ",   "coded ",     "with ",   "one ",     "codec.\n",
                                         "Setup ", "reads ",     "its ",    "script, ", "then "};
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        // A linear congruential step whose upper bits pick one of the 20 words, so every call
        // produces the same word sequence.
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    }
    // The last word is usually cut short so the text has exactly size bytes.
    text.resize(size);
    return text;
}

std::string RandomData(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (auto& ch : data)
        ch = static_cast<char>(generator() & 0xFF);
    return data;
}

std::string RunData(std::size_t size) {
    std::string data;
    std::uint32_t state = 99;
    while (data.size() < size) {
        state = state * 1103515245u + 12345u;
        // Each run is 1 to 300 copies of one of four byte values, both chosen from the same state;
        // the final resize trims the last run.
        data.append(1 + (state >> 20) % 300, "\0\xFFzA"[(state >> 8) % 4]);
    }
    data.resize(size);
    return data;
}

std::string FileBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string ArchiveTest::WriteEntries(const std::string& name, PackedKind kind,
                                      const std::vector<std::string>& entries,
                                      std::size_t pieceSize) {
    std::string path = Host(name);
    bool first = true;
    for (const auto& entry : entries) {
        std::unique_ptr<CPackedFile> file(CreatePackedFile(nullptr, kind));
        // Only the first entry creates the file; later opens with modeWrite alone add their entry
        // to the same archive.
        UINT mode = first ? CFile::modeCreate | CFile::modeWrite : CFile::modeWrite;
        EXPECT_TRUE(file->Open(path.c_str(), mode));
        // With pieceSize 0 the whole entry goes in one WritePacked call. For 10 bytes and
        // pieceSize 4 the calls get 4, 4 and 2 bytes, and an empty entry gets no call.
        std::size_t step = pieceSize ? pieceSize : std::max<std::size_t>(entry.size(), 1);
        for (std::size_t at = 0; at < entry.size(); at += step) {
            file->WritePacked(entry.data() + at,
                              static_cast<UINT>(std::min(step, entry.size() - at)));
        }
        file->Close();
        first = false;
    }
    return path;
}

std::vector<std::uint8_t> ArchiveTest::CodedBytes(const std::string& hostPath) {
    std::string bytes = FileBytes(hostPath);
    // Skips the 8-byte magic and the entry's unpacked and packed size dwords; bytes of any later
    // entries stay on the end.
    return Bytes(bytes.substr(16));
}

std::string ArchiveTest::ReadEntry(const std::string& hostPath, int index) {
    std::unique_ptr<CPackedFile> file(CreatePackedFile(hostPath.c_str(), kindLzw));
    EXPECT_TRUE(file->Open(hostPath.c_str(), CFile::modeRead));
    EXPECT_TRUE(file->SelectEntry(index, 0));
    std::string data(file->m_nUnpackedSize, '\0');
    data.resize(file->Read(data.data(), static_cast<UINT>(data.size())));
    return data;
}

std::string ArchiveTest::DecodeEntry(const std::string& hostPath, int index,
                                     EntryDecodeResult* result) {
    std::unique_ptr<CPackedFile> file(CreatePackedFile(hostPath.c_str(), kindLzw));
    EXPECT_TRUE(file->Open(hostPath.c_str(), CFile::modeRead));
    EXPECT_TRUE(file->SelectEntry(index, 0));
    std::string data;
    EntryDecodeResult outcome = file->DecodeSelected([&](const BYTE* piece, UINT count) {
        data.append(reinterpret_cast<const char*>(piece), count);
        return true;
    });
    // A caller that passes result may look at a partial decode without failing the test.
    EXPECT_TRUE(outcome.Whole(file->m_nUnpackedSize) || result)
        << "entry " << index << " is not whole";
    if (result)
        *result = outcome;
    return data;
}

}  // namespace aqx::test
