#pragma once
// Reading a scrambled log file back: splits it into records and recovers
// each line with the key. Lines of any length the format allows are read,
// piece by piece, so a long record never has to be held whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDescriptor.h"

namespace brevola {

// The bytes of a log, read once from front to back.
class LogSource {
public:
    virtual ~LogSource() = default;
    // The number of bytes the source holds, when known before reading (a
    // regular file, a buffer); nullopt for a pipe.
    virtual std::optional<std::uint64_t> Size() const = 0;
    // Reads up to size bytes into buf and sets got (0 at the end). False on
    // a read error, with its text in error.
    virtual bool Read(char* buf, std::size_t size, std::size_t& got, std::string& error) = 0;
};

// A log held in memory.
class LogMemorySource : public LogSource {
public:
    explicit LogMemorySource(std::string_view data)
        : m_data(data)
    {
    }
    std::optional<std::uint64_t> Size() const override { return m_data.size(); }
    bool Read(char* buf, std::size_t size, std::size_t& got, std::string& error) override;

private:
    std::string_view m_data;
};

// A log file (or a pipe) read through its descriptor.
class LogFileSource : public LogSource {
public:
    // Opens path for reading. A regular file's size is taken now: records
    // appended later are not read. A directory is refused. False with the
    // reason in error.
    bool Open(const std::string& path, std::string& error);
    std::optional<std::uint64_t> Size() const override { return m_size; }
    bool Read(char* buf, std::size_t size, std::size_t& got, std::string& error) override;

private:
    FileDescriptor m_fd{-1};
    std::optional<std::uint64_t> m_size;
    std::uint64_t m_left = 0;  // bytes of a regular file still to read
};

// Receives the whole records of a log in file order. The pieces of one
// record's line join to the whole line, unscrambled, CR LF included.
class LogRecordSink {
public:
    virtual ~LogRecordSink() = default;
    virtual void BeginRecord(std::uint64_t offset, std::uint32_t length) = 0;
    virtual void LinePiece(std::string_view piece) = 0;
    virtual void EndRecord() = 0;
};

struct LogWalkResult {
    std::uint64_t records = 0;      // whole records handed to the sink
    bool complete = true;           // false when the data has a fault
    std::uint64_t faultOffset = 0;  // offset of the record with the fault
    std::string fault;              // what is wrong there, one line
    bool readFailed = false;        // the source could not be read on
    std::string readError;          // why, one line
};

// Walks the records of source and hands each one, unscrambled with key (the
// key bytes as DeriveKey gives them), to sink. Stops at the first record
// whose length is 0 or that runs past the end of the data. When the size is
// known, a record is checked against it before any of its line is read, so
// a damaged length costs no memory and the sink sees only whole records
// (unless the file shrinks while it is read). Without a known size each
// record is gathered (growing only with the bytes that arrive) and handed
// on once it is whole.
LogWalkResult WalkLogRecords(LogSource& source, std::string_view key, LogRecordSink& sink);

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

// WalkLogRecords over data in memory, collecting the records.
LogDecodeResult DecodeLogRecords(std::string_view data, std::string_view key);

}  // namespace brevola
