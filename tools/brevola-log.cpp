// brevola-log: prints or checks a scrambled Brevola log file.
#include "log/LogDatei.h"
#include "log/LogReader.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: brevola-log [--check] FILE [KEY]\n"
    "       brevola-log --help | --version\n"
    "\n"
    "Prints every record of the scrambled log FILE as its CSV line (time stamp,\n"
    "user, addresses, event text), one record a line. KEY is the key text as\n"
    "given after '|' in the LOG= argument (hexadecimal digits); without it the\n"
    "empty key is used. A wrong key gives unreadable lines, not an error.\n"
    "\n"
    "  --check  only verify that every record is whole; prints nothing when\n"
    "           it is. Exit 0 when whole, 1 naming the byte offset of the\n"
    "           first damaged record.\n"
    "  --help   show this text.\n"
    "  --version  show the version.\n"
    "\n"
    "Records of any length are read; a record whose length runs past the end\n"
    "of the file is the damage reported.\n"
    "\n"
    "Exit codes: 0 all records whole, 1 damaged file, 2 usage error,\n"
    "unreadable file or output that cannot be written.\n";

// Returns 2 so callers can write return UsageError(...); the full usage text follows the message
// on standard error.
int UsageError(const std::string& message)
{
    std::cerr << "brevola-log: " << message << "\n" << kUsage;
    return 2;
}

// Prints each record's line without its closing CR LF, one record a line,
// as the pieces arrive; prints nothing when not printing.
class LinePrinter : public brevola::LogRecordSink {
public:
    LinePrinter(std::ostream& out, bool print)
        : m_out(out),
          m_print(print)
    {
    }

    // Drops anything held back, so bytes from an earlier record never reach this one.
    void BeginRecord(std::uint64_t, std::uint32_t) override { m_tail.clear(); }

    // The last two bytes seen are held back until the line is known to go
    // on, since they may be its CR LF.
    void LinePiece(std::string_view piece) override
    {
        if (!m_print)
            return;
        // A piece of two or more bytes proves the held tail is not the line's end: tail "ab" and
        // piece "cd\r\n" print "ab" and "cd" and keep "\r\n".
        if (piece.size() >= 2) {
            Put(m_tail);
            Put(piece.substr(0, piece.size() - 2));
            m_tail.assign(piece.substr(piece.size() - 2));
            return;
        }
        // A piece of 0 or 1 byte joins the tail; at three bytes the oldest is printed. For example
        // "\r\n" plus "x" prints "\r" and keeps "\nx".
        m_tail += piece;
        if (m_tail.size() > 2) {
            Put(std::string_view(m_tail).substr(0, m_tail.size() - 2));
            m_tail.erase(0, m_tail.size() - 2);
        }
    }

    void EndRecord() override
    {
        if (!m_print)
            return;
        // Only an exact CR LF is dropped; any other ending, or a tail of under two bytes, is
        // printed as is.
        if (m_tail != "\r\n")
            Put(m_tail);
        m_tail.clear();
        // Each record ends in a single '\n', whatever its own ending was.
        m_out.put('\n');
    }

private:
    void Put(std::string_view text)
    {
        m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::ostream& m_out;
    bool m_print;
    std::string m_tail;
};

}  // namespace

int main(int argc, char** argv)
{
    bool check = false;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // Options count only before "--"; after it every argument is an operand. --help and --version
    // act where met, so an unknown option before them wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (!optionsEnded && arg == "--version") {
            std::cout << "brevola-log (Brevola) " << BREVOLA_VERSION << "\n";
            return 0;
        }
        if (!optionsEnded && arg == "--check") {
            check = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2)
        return UsageError(operands.empty() ? "no log file given" : "too many arguments");

    const std::string& path = operands[0];
    brevola::LogFileSource source;
    std::string error;
    if (!source.Open(path, error))
        return UsageError("cannot open " + path + ": " + error);

    // Without KEY the key is derived from the empty string.
    const std::string key = brevola::DeriveKey(operands.size() > 1 ? operands[1] : std::string());
    // With --check nothing is printed, but the walk still reads every record.
    LinePrinter printer(std::cout, !check);
    const brevola::LogWalkResult result = brevola::WalkLogRecords(source, key, printer);
    // Flushing before the checks lets a write failure surface; it is tested first, so it takes
    // exit 2 ahead of read errors and damage.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "brevola-log: cannot write the output\n";
        return 2;
    }
    if (result.readFailed)
        return UsageError("cannot read " + path + ": " + result.readError);
    // Damage exits with 1 and the walk's fault text, without the usage text.
    if (!result.complete) {
        std::cerr << "brevola-log: " << path << ": " << result.fault << "\n";
        return 1;
    }
    return 0;
}
