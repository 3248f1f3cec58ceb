// Whatever the writer writes, with any key, user, addresses and event text,
// reads back the same: from memory, and from the file through the reader's
// file source.
#include "FuzzSupport.h"

#include "log/LogDatei.h"
#include "log/LogReader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace brevola;

struct Writer {
    fuzz::ScratchDir dir;
    std::string path = dir.file("log.bin");
    CLogDatei log;
    // Opened once: the user and address lookups are slow; each input then
    // sets key, user and addresses itself.
    Writer() { log.Open(path, ""); }
};

// The time stamp: two-digit day, month, hour, minute, second and a
// four-digit year.
bool IsTimeStamp(std::string_view s)
{
    if (s == "Invalid DateTime")
        return true;
    static const std::string_view form = "00.00.0000 00:00:00";
    if (s.size() != form.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (form[i] == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != form[i])
            return false;
    }
    return true;
}

class Collector : public LogRecordSink {
public:
    void BeginRecord(std::uint64_t, std::uint32_t) override { lines.emplace_back(); }
    void LinePiece(std::string_view piece) override { lines.back() += piece; }
    void EndRecord() override {}
    std::vector<std::string> lines;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Writer writer;
    FuzzedDataProvider input(data, size);
    const std::string keyText = input.ConsumeRandomLengthString(40);
    const std::string key = DeriveKey(keyText);
    writer.log.m_strKey = key;
    writer.log.m_strUser = input.ConsumeRandomLengthString(40);
    writer.log.m_strAddresses = input.ConsumeRandomLengthString(40);
    std::vector<std::string> texts;
    while (input.remaining_bytes() > 0 && texts.size() < 6)
        texts.push_back(input.ConsumeRandomLengthString(100000));

    // A record built from any line reads back as that line.
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        const LogDecodeResult one = DecodeLogRecords(BuildRecord(text, key), key);
        FUZZ_CHECK(one.complete);
        FUZZ_CHECK(one.records.size() == 1 && one.records[0].line == text);
    }

    std::filesystem::remove(writer.path);
    for (const std::string& text : texts)
        writer.log.Write(text);
    const std::string file = fuzz::ReadWholeFile(writer.path);
    const LogDecodeResult decoded = DecodeLogRecords(file, key);
    FUZZ_CHECK(decoded.complete);
    FUZZ_CHECK(decoded.records.size() == texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& line = decoded.records[i].line;
        const std::size_t stampEnd = line.find('"', 1);
        FUZZ_CHECK(line.size() > 1 && line[0] == '"' && stampEnd != std::string::npos);
        const std::string stamp = line.substr(1, stampEnd - 1);
        FUZZ_CHECK(IsTimeStamp(stamp));
        FUZZ_CHECK(line ==
                   BuildLogLine(stamp, writer.log.m_strUser, writer.log.m_strAddresses, texts[i]));
    }

    // The same through the file source, piece by piece.
    LogFileSource source;
    std::string error;
    FUZZ_CHECK(source.Open(writer.path, error) || texts.empty());
    if (!texts.empty()) {
        Collector collector;
        const LogWalkResult walk = WalkLogRecords(source, DeriveKey(keyText), collector);
        FUZZ_CHECK(walk.complete && !walk.readFailed);
        FUZZ_CHECK(collector.lines.size() == texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            FUZZ_CHECK(collector.lines[i] == decoded.records[i].line);
    }
    return 0;
}
