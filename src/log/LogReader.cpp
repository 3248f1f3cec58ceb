/*
 * Reads back the record log written by LogDatei.cpp. A source yields bytes front to back, and
 * WalkLogRecords takes each 4-byte little-endian length with its line, unscrambles the line with
 * ScrambleBytes and passes it to a sink as BeginRecord, LinePiece calls and EndRecord.
 * LogMemorySource serves a buffer and LogFileSource a descriptor, with a size taken up front for a
 * regular file and none for anything else. DecodeLogRecords pairs the memory source with
 * RecordCollector. The walk stops at the first read error or damaged record and reports that
 * record's offset.
 */
#include "log/LogReader.h"

#include "log/LogDatei.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brevola {

namespace {

// The most bytes of a line read in one piece.
constexpr std::size_t kPieceSize = 64 * 1024;

// Collects the records for DecodeLogRecords.
class RecordCollector : public LogRecordSink {
public:
    explicit RecordCollector(std::vector<LogRecord>& records)
        : m_records(records)
    {
    }
    // Reserving length here is bounded by the walk: with a known size it calls BeginRecord only
    // after checking the length against the bytes present, and without one only after the whole
    // line has arrived.
    void BeginRecord(std::uint64_t offset, std::uint32_t length) override
    {
        m_current.offset = static_cast<std::size_t>(offset);
        m_current.line.clear();
        m_current.line.reserve(length);
    }
    void LinePiece(std::string_view piece) override { m_current.line += piece; }
    void EndRecord() override { m_records.push_back(std::move(m_current)); }

private:
    std::vector<LogRecord>& m_records;
    LogRecord m_current;
};

}  // namespace

// The error text is never set, because copying from memory cannot fail; the view shrinks by what
// was handed out, so once it is empty got is 0, which marks the end.
bool LogMemorySource::Read(char* buf, std::size_t size, std::size_t& got, std::string&)
{
    got = std::min(size, m_data.size());
    if (got > 0)
        std::memcpy(buf, m_data.data(), got);
    m_data.remove_prefix(got);
    return true;
}

bool LogFileSource::Open(const std::string& path, std::string& error)
{
    int raw;
    do {
        raw = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        error = std::strerror(errno);
        return false;
    }
    m_fd.Reset(raw);
    struct stat st {};
    if (fstat(m_fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    // Only a regular file's size serves as a limit; a pipe reports none, and the walk then gathers
    // each line before passing it on. For a 100-byte file, m_size and m_left both start at 100.
    if (S_ISREG(st.st_mode)) {
        m_size = static_cast<std::uint64_t>(st.st_size);
        m_left = *m_size;
    } else {
        m_size.reset();
    }
    return true;
}

bool LogFileSource::Read(char* buf, std::size_t size, std::size_t& got, std::string& error)
{
    got = 0;
    // Capping each read at m_left keeps the reader within the size taken at Open, so bytes
    // appended later are never returned and the walk's offset arithmetic stays inside that size.
    if (m_size)
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_left));
    if (size == 0)
        return true;
    ssize_t n;
    do {
        n = read(m_fd.get(), buf, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error = std::strerror(errno);
        return false;
    }
    got = static_cast<std::size_t>(n);
    if (m_size)
        m_left -= got;
    return true;
}

LogWalkResult WalkLogRecords(LogSource& source, std::string_view key, LogRecordSink& sink)
{
    LogWalkResult result;
    const std::optional<std::uint64_t> size = source.Size();
    std::uint64_t offset = 0;

    // Reads want bytes into buf unless the data ends or cannot be read;
    // the number of bytes read.
    auto readUpTo = [&](char* buf, std::size_t want) {
        std::size_t total = 0;
        while (total < want) {
            std::size_t got = 0;
            if (!source.Read(buf + total, want - total, got, result.readError)) {
                result.readFailed = true;
                break;
            }
            // Zero bytes is the end of the data; a short read that is not zero just asks again for
            // the rest.
            if (got == 0)
                break;
            total += got;
        }
        return total;
    };
    auto fail = [&](std::string message) {
        result.complete = false;
        result.faultOffset = offset;
        result.fault = std::move(message);
        return result;
    };
    auto endsInside = [&](std::uint64_t present, std::uint32_t n) {
        return fail("file ends inside the record at byte offset " + std::to_string(offset) + " (" +
                    std::to_string(present) + " of " + std::to_string(n) + " line bytes present)");
    };

    std::vector<char> piece(kPieceSize);
    for (;;) {
        char header[4];
        const std::size_t headerBytes = readUpTo(header, sizeof header);
        if (result.readFailed)
            return result;
        if (headerBytes == 0)
            break;
        if (headerBytes < sizeof header)
            return fail("file ends inside the length field of the record at byte offset " +
                        std::to_string(offset) + " (" + std::to_string(headerBytes) +
                        " of 4 bytes)");
        // The length field is little endian: bytes 0x10 0x00 0x00 0x00 give n = 16, and 0x00 0x01
        // 0x00 0x00 give 256.
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(header[i]);
        if (n == 0)
            return fail("empty record (length 0) at byte offset " + std::to_string(offset));

        if (size) {
            // The source gives at most size bytes, so the header lies inside.
            const std::uint64_t present = *size - offset - sizeof header;
            // With size 30 and offset 0, present is 26, so a length field of 40 fails here before
            // any line byte is read or memory is reserved.
            if (n > present)
                return endsInside(present, n);
            sink.BeginRecord(offset, n);
            std::uint64_t done = 0;
            while (done < n) {
                const auto want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, n - done));
                const std::size_t got = readUpTo(piece.data(), want);
                if (got > 0) {
                    // Passing done as the position keeps the unscrambling aligned across pieces:
                    // the piece that starts at line byte 65536 is treated as if the whole line
                    // were done in one call.
                    ScrambleBytes(reinterpret_cast<unsigned char*>(piece.data()), got, key, done);
                    sink.LinePiece(std::string_view(piece.data(), got));
                    done += got;
                }
                if (result.readFailed)
                    return result;
                if (got < want)  // the file has shrunk since its size was taken
                    return endsInside(done, n);
            }
            sink.EndRecord();
        } else {
            // Without a size the line grows only as bytes actually arrive, so a damaged huge
            // length costs no more memory than the data that follows it.
            std::string line;
            while (line.size() < n) {
                const std::size_t want = std::min<std::size_t>(kPieceSize, n - line.size());
                const std::size_t got = readUpTo(piece.data(), want);
                line.append(piece.data(), got);
                if (result.readFailed)
                    return result;
                if (got < want)
                    return endsInside(line.size(), n);
            }
            ScrambleBytes(reinterpret_cast<unsigned char*>(line.data()), line.size(), key);
            sink.BeginRecord(offset, n);
            sink.LinePiece(line);
            sink.EndRecord();
        }
        ++result.records;
        // offset moves to the next length field; a 16-byte line moves it by 20.
        offset += sizeof header + static_cast<std::uint64_t>(n);
    }
    return result;
}

LogDecodeResult DecodeLogRecords(std::string_view data, std::string_view key)
{
    LogDecodeResult result;
    LogMemorySource source(data);
    RecordCollector collector(result.records);
    // LogMemorySource never fails a read, so only the walk's fault fields are carried over.
    const LogWalkResult walk = WalkLogRecords(source, key, collector);
    result.complete = walk.complete;
    result.faultOffset = static_cast<std::size_t>(walk.faultOffset);
    result.fault = walk.fault;
    return result;
}

}  // namespace brevola
