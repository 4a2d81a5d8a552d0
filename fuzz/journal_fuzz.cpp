// The installation journal's reader on arbitrary bytes (a journal cut short or damaged on
// disk): it must never crash, and what it reads must format back to the same records.
#include <cstdint>
#include <string>

#include "engine/journal.h"
#include "engine/record_line.h"
#include "engine/undo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    std::vector<aqx::JournalRecord> records = aqx::ParseJournal(text, problem);
    aqx::IsCommitted(records);
    for (const aqx::JournalRecord& record : records) {
        std::string line;
        for (std::size_t i = 0; i < record.size(); ++i) {
            std::string field = aqx::FormatRecord({record[i]});
            field.pop_back();  // its line feed
            line += (i ? "\t" : "") + field;
        }
        auto again = aqx::ParseRecord(line);
        if (!again || *again != record)
            __builtin_trap();
    }
    return 0;
}
