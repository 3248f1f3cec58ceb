#include "app/Placeholders.h"

namespace brevola {

// Replaces every occurrence of what by with, left to right, without
// rescanning inserted text.
static void ReplaceAll(std::string& s, std::string_view what, std::string_view with)
{
    std::string out;
    std::size_t pos = 0;
    bool changed = false;
    while (true) {
        const std::size_t hit = s.find(what, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(s, pos, hit - pos);
        out.append(with);
        pos = hit + what.size();
        changed = true;
    }
    if (changed) {
        out.append(s, pos, std::string::npos);
        s = std::move(out);
    }
}

std::string ExpandPlaceholders(std::string_view text, const std::string& exeDir,
                               const std::string& tempDir, const EnvLookup& env)
{
    std::string result(text);
    ReplaceAll(result, "%PathExe%", exeDir);
    ReplaceAll(result, "%PathTemp%", tempDir);
    ReplaceAll(result, "\\\\", "\\");  // one pass: three become two
    if (result.size() > kMaxExpandedLength) {
        result.resize(kMaxExpandedLength);
    }
    ExpandEnvironmentReferences(result, env);
    return result;
}

// Each pass replaces the first %NAME% pair and starts again at the
// beginning, so values that hold references are expanded in turn. A value
// that refers to itself would go on for ever: the passes are bounded, and a
// replacement that would make the text longer than kMaxExpandedLength ends
// the expansion, leaving the text as it was before that replacement.
void ExpandEnvironmentReferences(std::string& s, const EnvLookup& env)
{
    for (int pass = 0; pass < kMaxEnvironmentPasses; ++pass) {
        if (s.empty()) {
            return;
        }
        const std::size_t first = s.find('%');
        if (first == std::string::npos || first + 1 == s.size()) {
            return;
        }
        const std::size_t second = s.find('%', first + 1);
        if (second == std::string::npos) {
            return;
        }
        const std::string name = s.substr(first + 1, second - first - 1);
        std::string value;
        if (!name.empty()) {
            if (auto v = env(name)) {
                value = std::move(*v);
            }
        }
        const std::size_t newSize = s.size() - (second - first + 1) + value.size();
        if (newSize > kMaxExpandedLength) {
            return;
        }
        s.replace(first, second - first + 1, value);
    }
}

}  // namespace brevola
