#include "log/LogReader.h"

#include "log/LogDatei.h"

namespace brevola {

LogDecodeResult DecodeLogRecords(std::string_view data, std::string_view key)
{
    LogDecodeResult result;
    std::size_t offset = 0;
    auto fail = [&](std::string message) {
        result.complete = false;
        result.faultOffset = offset;
        result.fault = std::move(message);
        return result;
    };
    while (offset < data.size()) {
        const std::size_t left = data.size() - offset;
        if (left < 4)
            return fail("file ends inside the length field of the record at byte offset " +
                        std::to_string(offset) + " (" + std::to_string(left) + " of 4 bytes)");
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(data[offset + static_cast<std::size_t>(i)]);
        if (n == 0 || n > kMaxLogRecordLength)
            return fail("implausible record length " + std::to_string(n) + " at byte offset " +
                        std::to_string(offset));
        if (left - 4 < n)
            return fail("file ends inside the record at byte offset " + std::to_string(offset) +
                        " (" + std::to_string(left - 4) + " of " + std::to_string(n) +
                        " line bytes present)");
        LogRecord record;
        record.offset = offset;
        record.line.assign(data.substr(offset + 4, n));
        ScrambleBytes(reinterpret_cast<unsigned char*>(record.line.data()), n, key);
        result.records.push_back(std::move(record));
        offset += 4 + static_cast<std::size_t>(n);
    }
    return result;
}

}  // namespace brevola
