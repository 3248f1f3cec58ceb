// Placeholder expansion with any text and any environment, including
// variables that refer to themselves: it ends, never crashes, and never
// grows past its bound.
#include "FuzzSupport.h"

#include "app/Placeholders.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

using namespace brevola;

// Every "\\\\" becomes "\\", left to right, without rescanning.
std::string HalveDoubleBackslashes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
            ++i;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string exeDir = input.ConsumeRandomLengthString(40);
    const std::string tempDir = input.ConsumeRandomLengthString(40);
    std::map<std::string, std::string> variables;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        std::string name = input.ConsumeRandomLengthString(12);
        variables[name] = input.ConsumeRandomLengthString(60);
    }
    const std::string text = input.ConsumeRemainingBytesAsString();
    const EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        if (it == variables.end())
            return std::nullopt;
        return it->second;
    };

    const std::string result = ExpandPlaceholders(text, exeDir, tempDir, env);
    FUZZ_CHECK(result.size() <= kMaxExpandedLength);

    // Without any '%' there is nothing to expand but the doubled backslashes.
    const bool percent = text.find('%') != std::string::npos ||
                         exeDir.find('%') != std::string::npos ||
                         tempDir.find('%') != std::string::npos;
    if (!percent) {
        std::string expected = HalveDoubleBackslashes(text);
        if (expected.size() > kMaxExpandedLength)
            expected.resize(kMaxExpandedLength);
        FUZZ_CHECK(result == expected);
    }

    // The environment pass alone keeps a long text's length or shortens it,
    // and keeps a short one within the bound.
    std::string references = text;
    ExpandEnvironmentReferences(references, env);
    FUZZ_CHECK(references.size() <= std::max(text.size(), kMaxExpandedLength));
    // Without variables every %NAME% pair goes; what stays has fewer '%'.
    std::string bare = text;
    ExpandEnvironmentReferences(bare, [](const std::string&) { return std::nullopt; });
    FUZZ_CHECK(bare.size() <= text.size());
    return 0;
}
