// Running as root, the log is not written along a path that another user
// could change under it.
#include "log/LogDatei.h"
#include "log/LogReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace brevola {
namespace {

using test::ReadFile;
using test::TempDir;

namespace fs = std::filesystem;

// An account that is neither root nor the tester.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// Creates path with any missing parents, then gives it to owner and group (root by default) before
// setting the mode; it returns path so that cases can nest one prepared directory inside another.
std::string MakeDirectory(const std::string& path, mode_t mode, uid_t owner = 0, gid_t group = 0)
{
    fs::create_directories(path);
    if (chown(path.c_str(), owner, group) != 0 || chmod(path.c_str(), mode) != 0)
        ADD_FAILURE() << "cannot prepare " << path;
    return path;
}

TEST(LogRootPath, RootRefusesPathsAnotherUserControls)
{
    // Handing directories to another user only works as root, and the path checks under test only
    // apply when the log runs as root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string base = dir.path().string();
    struct Case {
        const char* name;
        std::string logPath;
        bool written;
    };
    // Only the root-owned directory and the sticky one may receive the log; in every other case,
    // some directory on the way can be changed by a user other than root.
    const std::vector<Case> cases = {
        {"directory of root only", base + "/log.bin", true},
        {"world-writable directory with sticky bit",
         MakeDirectory(base + "/sticky", 01777) + "/log.bin", true},
        {"world-writable directory without sticky bit",
         MakeDirectory(base + "/open", 0777) + "/log.bin", false},
        {"world-writable directory further up",
         MakeDirectory(MakeDirectory(base + "/open-above", 0777) + "/inner", 0755) + "/log.bin",
         false},
        {"last directory owned by another user",
         MakeDirectory(base + "/theirs", 0755, kOtherUser, kOtherGroup) + "/log.bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogDatei log;
        log.Open(c.logPath, "77");
        log.Write("*** Programmstart ***");
        if (c.written) {
            // A written file must decode completely with the log's own key and hold only the one
            // record written above.
            const LogDecodeResult decoded = DecodeLogRecords(ReadFile(c.logPath), log.m_strKey);
            EXPECT_TRUE(decoded.complete) << decoded.fault;
            EXPECT_EQ(decoded.records.size(), 1u);
        } else {
            EXPECT_FALSE(test::Exists(c.logPath));
        }
    }
}

}  // namespace
}  // namespace brevola
