#pragma once
// The status of a file a test expects to exist.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace brevola::test {

// stat() of path; a failure fails the test.
inline struct stat StatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// lstat() of path (a link itself, not its target); a failure fails the test.
inline struct stat LstatOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

}  // namespace brevola::test
