// A program file that is there but cannot run because its interpreter is
// missing: the message names the program and the interpreter and keeps the
// system's text.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>

#include "browse/Launcher.h"
#include "browse/LinkDecision.h"
#include "helpers/LauncherTestSupport.h"
#include "platform/Spawn.h"

namespace brevola::test {
namespace {

const std::string kMissingInterpreter = "/brevola-no-such-dir/bin/interp";

std::string MissingInterpreterText(const std::string& program, const std::string& interpreter)
{
    return "Programm \"" + program + "\": Interpreter \"" + interpreter + "\" nicht gefunden (" +
           strerror(ENOENT) + ")";
}

void WriteProgram(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// A copy of the recorder whose ELF program interpreter (its loader) names
// a file that does not exist; returns that name.
std::string WriteProgramWithMissingLoader(const std::string& path)
{
    const std::string loader = InterpreterOf(kRecorder);
    if (loader.size() < 20)
        return {};
    std::string missing = "/brevola-no-such-loader/";
    missing.resize(loader.size(), 'x');
    std::string binary = ReadWholeFile(kRecorder);
    const std::size_t at = binary.find(loader + '\0');
    if (at == std::string::npos)
        return {};
    binary.replace(at, loader.size(), missing);
    WriteProgram(path, binary);
    return missing;
}

TEST(InterpreterOf, ReadsTheHashBangLineAndTheElfLoader)
{
    TempDir d;
    struct Case {
        const char* content;
        const char* interpreter;
    } cases[] = {
        {"#!/bin/sh\necho hi\n", "/bin/sh"},
        {"#! /usr/bin/env python3\n", "/usr/bin/env"},
        {"#!\t/opt/x/run -e\r\n", "/opt/x/run"},
        {"#!/no/newline", "/no/newline"},
        {"#!\n", ""},
        {"echo no hash bang\n", ""},
        {"", ""},
        {"\x7f"
         "ELF",
         ""},  // too short to be an ELF file
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string file = d / ("f" + std::to_string(i++));
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(InterpreterOf(file), c.interpreter) << c.content;
    }
    EXPECT_EQ(InterpreterOf(d / "missing"), "");
    EXPECT_EQ(InterpreterOf(d.path().string()), "");  // a directory
    // A real program of this system names its loader.
    const std::string loader = InterpreterOf(kRecorder);
    ASSERT_FALSE(loader.empty());
    EXPECT_EQ(loader.front(), '/');
    EXPECT_TRUE(FileExists(loader)) << loader;
}

class InterpreterMissing : public ::testing::Test {
protected:
    TempDir m_dir;
    RecordingFrameHost m_frame;
};

TEST_F(InterpreterMissing, DirectStartNamesProgramAndInterpreter)
{
    const std::string script = m_dir / "start.sh";
    WriteProgram(script, "#!" + kMissingInterpreter + " -e\necho hi\n");
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(script, "a b"));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(),
              std::vector<std::string>{MissingInterpreterText(script, kMissingInterpreter)});
}

TEST_F(InterpreterMissing, ScriptFoundOnTheSearchPath)
{
    const std::string bin = m_dir / "bin";
    std::filesystem::create_directory(bin);
    WriteProgram(bin + "/brevola-test-script", "#!" + kMissingInterpreter + "\n");
    const char* oldPath = getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (m_dir / "nothing-here").append(":").append(bin).c_str(), 1);
    Launcher launcher(m_frame);
    launcher.Start(DirectWay("brevola-test-script"));
    const bool idle = WaitIdle(launcher);
    if (oldPath)
        setenv("PATH", saved.c_str(), 1);
    else
        unsetenv("PATH");
    ASSERT_TRUE(idle);
    EXPECT_EQ(m_frame.Messages(), std::vector<std::string>{MissingInterpreterText(
                                      bin + "/brevola-test-script", kMissingInterpreter)});
}

// A definition naming such a script: the decision takes it for the native
// program it is (never for a document of the desktop), and the start says
// what is missing.
TEST_F(InterpreterMissing, DefinitionOfTheScriptStartsItAndNamesTheInterpreter)
{
    const std::string script = m_dir / "start.sh";
    WriteProgram(script, "#!" + kMissingInterpreter + "\n");
    ProgramDefinition def;
    def.Programm = script;
    const LinkDecision decision = DecideProgramStart(def, ExpansionContext{});
    ASSERT_STREQ(WayName(decision.way), "direct");
    Launcher launcher(m_frame);
    launcher.Start(decision);
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(),
              std::vector<std::string>{MissingInterpreterText(script, kMissingInterpreter)});
}

TEST_F(InterpreterMissing, ProgramWhoseLoaderIsMissing)
{
    const std::string program = m_dir / "program";
    const std::string loader = WriteProgramWithMissingLoader(program);
    ASSERT_FALSE(loader.empty()) << "the recorder names no loader that could be replaced";
    ASSERT_EQ(InterpreterOf(program), loader);
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(program));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(),
              std::vector<std::string>{MissingInterpreterText(program, loader)});
}

// A file that is not there, and a working directory that is not there,
// say "not found" for themselves: the system's text alone, no interpreter.
TEST_F(InterpreterMissing, OtherMissingThingsKeepTheSystemText)
{
    const std::string script = m_dir / "ok.sh";
    WriteProgram(script, "#!/bin/sh\nexit 0\n");
    Launcher launcher(m_frame);
    launcher.Start(DirectWay(script, "", m_dir / "no-such-dir"));
    launcher.Start(DirectWay(m_dir / "no-such-program"));
    ASSERT_TRUE(WaitIdle(launcher));
    EXPECT_EQ(m_frame.Messages(), (std::vector<std::string>{strerror(ENOENT), strerror(ENOENT)}));
}

}  // namespace
}  // namespace brevola::test
