/*
 * Checks ExpandPlaceholders with real environment variables. %PathExe% and %PathTemp% take the two
 * directories passed in, other %NAME% references take environment values, and runs of backslashes
 * in the text are shortened, but not inside substituted values. Each ScopedEnv sets one variable
 * when built and unsets it when destroyed, so no variable outlives its test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Placeholders.h"

namespace brevola {
namespace {

// Sets real environment variables for one test and removes them after it.
class ScopedEnv {
public:
    // m_name keeps the caller's pointer, so the name must outlive the object; the string literals
    // used here do. Copying is deleted so that each variable is unset exactly once.
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
};

// Both values end with a backslash, so "%PathExe%daten" joins without adding a separator.
const std::string kExe = "C:\\Prog\\Tool\\";
const std::string kTemp = "C:\\Temp\\";

std::string Expand(const std::string& text)
{
    return ExpandPlaceholders(text, kExe, kTemp);
}

TEST(ExpandPlaceholders, ExamplesWithRealEnvironment)
{
    ScopedEnv temp("BREVOLA_T_TEMP", "C:\\Temp");
    ::unsetenv("pathexe");
    // "%pathexe%" differs in case from PathExe and is unset, so it expands to nothing; "%%" yields
    // nothing; a lone '%' stays. In "50% von %BREVOLA_T_TEMP%" the name runs from the first '%' to
    // the second, so " von " is looked up, found unset, and "BREVOLA_T_TEMP%" is left as plain
    // text.
    const std::pair<std::string, std::string> cases[] = {
        {"%PathExe%daten\\a.htm", "C:\\Prog\\Tool\\daten\\a.htm"},
        {"%PathExe%\\daten\\a.htm", "C:\\Prog\\Tool\\daten\\a.htm"},
        {"%PathTemp%x", "C:\\Temp\\x"},
        {"%BREVOLA_T_TEMP%\\x.txt", "C:\\Temp\\x.txt"},
        {"%pathexe%x", "x"},
        {"a%%b", "ab"},
        {"100%", "100%"},
        {"50% von %BREVOLA_T_TEMP%", "50BREVOLA_T_TEMP%"},
        {"plain text", "plain text"},
        {"a\\\\b", "a\\b"},
        {"a\\\\\\b", "a\\\\b"},
        {"a\\\\\\\\b", "a\\\\b"},
        {"\\\\srv\\share", "\\srv\\share"},
        {"%UNSET_BREVOLA_VARIABLE%rest", "rest"},
        {"%", "%"},
        {"", ""},
        {"%PathExe%%PathTemp%", "C:\\Prog\\Tool\\C:\\Temp\\"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Expand(text), expected) << text;
    }
}

TEST(ExpandPlaceholders, EnvironmentValuesAreExpandedInTurnButNotCollapsed)
{
    ScopedEnv inner("BREVOLA_T_INNER", "in\\\\ner");
    ScopedEnv outer("BREVOLA_T_OUTER", "<%BREVOLA_T_INNER%>");
    ScopedEnv exe("PathExe", "from-env");
    ScopedEnv withExe("BREVOLA_T_WITHEXE", "%PathExe%");
    // The inner reference inside the outer value is expanded too, but the double backslash from
    // its value stays.
    EXPECT_EQ(Expand("%BREVOLA_T_OUTER%"), "<in\\\\ner>");
    // %PathExe% inside a value is an environment reference by then.
    EXPECT_EQ(Expand("%BREVOLA_T_WITHEXE%"), "from-env");
}

TEST(ExpandPlaceholders, SelfReferenceEndsWithDefinedResult)
{
    // A variable naming itself is left as written. A value that doubles its own reference stops
    // growing at kMaxExpandedLength and holds only characters of that reference. A two-variable
    // cycle ends on one of the two references.
    ScopedEnv self("BREVOLA_T_SELF", "%BREVOLA_T_SELF%");
    EXPECT_EQ(Expand("a%BREVOLA_T_SELF%b"), "a%BREVOLA_T_SELF%b");

    ScopedEnv twice("BREVOLA_T_TWICE", "%BREVOLA_T_TWICE%%BREVOLA_T_TWICE%");
    const std::string doubled = Expand("%BREVOLA_T_TWICE%");
    EXPECT_LE(doubled.size(), kMaxExpandedLength);
    EXPECT_EQ(doubled.find_first_not_of("%BREVOLA_TWICE"), std::string::npos);

    ScopedEnv ping("BREVOLA_T_PING", "%BREVOLA_T_PONG%");
    ScopedEnv pong("BREVOLA_T_PONG", "%BREVOLA_T_PING%");
    const std::string cycle = Expand("%BREVOLA_T_PING%");
    EXPECT_TRUE(cycle == "%BREVOLA_T_PING%" || cycle == "%BREVOLA_T_PONG%") << cycle;
}

TEST(ExpandPlaceholders, LongValuesAreReadInFullButResultIsBounded)
{
    const std::string big(5000, 'v');
    ScopedEnv longValue("BREVOLA_T_LONG", big);
    EXPECT_EQ(Expand("%BREVOLA_T_LONG%"), big);
    // The 5000-character value comes back whole, so the bound is at least that large; text ten
    // characters over the bound is cut to exactly kMaxExpandedLength.
    const std::string huge(kMaxExpandedLength + 10, 'h');
    EXPECT_EQ(Expand(huge).size(), kMaxExpandedLength);
}

}  // namespace
}  // namespace brevola
