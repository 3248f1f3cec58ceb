#pragma once
// Reading a scrambled log file back: splits it into records and recovers
// each line with the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevola {

// Longest line a record may plausibly hold; a longer length means the file
// is not a log or has lost its alignment.
inline constexpr std::uint32_t kMaxLogRecordLength = 1024 * 1024;

struct LogRecord {
    std::size_t offset = 0;  // byte offset of the record's length field
    std::string line;        // the unscrambled line, CR LF included
};

struct LogDecodeResult {
    std::vector<LogRecord> records;  // every whole record before any fault
    bool complete = true;            // false when the data has a fault
    std::size_t faultOffset = 0;     // offset of the record with the fault
    std::string fault;               // what is wrong there, one line
};

// Splits data into records and unscrambles each line with key (the key
// bytes as DeriveKey gives them). Stops at the first record whose length is
// 0 or above kMaxLogRecordLength, or that the data ends inside.
LogDecodeResult DecodeLogRecords(std::string_view data, std::string_view key);

}  // namespace brevola
