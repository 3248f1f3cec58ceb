// The log reader on arbitrary bytes: it never crashes, every record it
// accepts is exactly the bytes the writer makes of its line, it stops at
// the first fault, and reading through a pipe in pieces of any size gives
// the same as reading from memory.
#include "FuzzSupport.h"

#include "log/LogDatei.h"
#include "log/LogReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace brevola;

// A source of unknown size (like a pipe) that hands out its bytes in
// pieces whose sizes cycle through steps.
class PipeLikeSource : public LogSource {
public:
    PipeLikeSource(std::string_view data, std::vector<std::size_t> steps)
        : m_data(data),
          m_steps(std::move(steps))
    {
    }
    std::optional<std::uint64_t> Size() const override { return std::nullopt; }
    bool Read(char* buf, std::size_t size, std::size_t& got, std::string&) override
    {
        const std::size_t step = m_steps[m_next++ % m_steps.size()];
        got = std::min({size, step, m_data.size()});
        std::copy_n(m_data.data(), got, buf);
        m_data.remove_prefix(got);
        return true;
    }

private:
    std::string_view m_data;
    std::vector<std::size_t> m_steps;
    std::size_t m_next = 0;
};

class Collector : public LogRecordSink {
public:
    void BeginRecord(std::uint64_t offset, std::uint32_t length) override
    {
        FUZZ_CHECK(!m_open);
        m_open = true;
        records.push_back({static_cast<std::size_t>(offset), {}});
        m_length = length;
    }
    void LinePiece(std::string_view piece) override
    {
        FUZZ_CHECK(m_open);
        records.back().line += piece;
    }
    void EndRecord() override
    {
        FUZZ_CHECK(m_open);
        FUZZ_CHECK(records.back().line.size() == m_length);
        m_open = false;
    }

    std::vector<LogRecord> records;

private:
    bool m_open = false;
    std::uint32_t m_length = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::string keys[] = {DeriveKey(""), DeriveKey("12345678"), DeriveKey("A1b2C3D4"),
                                       DeriveKey("00fe12")};
    const std::string& key = keys[data[0] % 4];
    std::vector<std::size_t> steps = {1u + data[1] % 7u, 4096u, 3u, 65536u};
    const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);

    const LogDecodeResult decoded = DecodeLogRecords(log, key);
    std::size_t end = 0;
    for (const LogRecord& record : decoded.records) {
        FUZZ_CHECK(record.offset == end);
        FUZZ_CHECK(!record.line.empty());
        // The writer makes exactly these bytes of the line.
        const std::string rebuilt = BuildRecord(record.line, key);
        FUZZ_CHECK(log.substr(record.offset, rebuilt.size()) == rebuilt);
        end += rebuilt.size();
    }
    if (decoded.complete) {
        FUZZ_CHECK(end == log.size());
        FUZZ_CHECK(decoded.fault.empty());
    } else {
        FUZZ_CHECK(end < log.size());
        FUZZ_CHECK(decoded.faultOffset == end);
        FUZZ_CHECK(decoded.fault.find("offset " + std::to_string(end)) != std::string::npos);
    }

    PipeLikeSource pipe(log, steps);
    Collector collector;
    const LogWalkResult walk = WalkLogRecords(pipe, key, collector);
    FUZZ_CHECK(!walk.readFailed);
    FUZZ_CHECK(walk.complete == decoded.complete);
    FUZZ_CHECK(walk.faultOffset == decoded.faultOffset);
    FUZZ_CHECK(walk.fault == decoded.fault);
    FUZZ_CHECK(walk.records == decoded.records.size());
    FUZZ_CHECK(collector.records.size() == decoded.records.size());
    for (std::size_t i = 0; i < collector.records.size(); ++i) {
        FUZZ_CHECK(collector.records[i].offset == decoded.records[i].offset);
        FUZZ_CHECK(collector.records[i].line == decoded.records[i].line);
    }
    return 0;
}
