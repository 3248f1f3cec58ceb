/*
 * Standard-error message output, prefixed with the application name and flushed at once.
 */
#include "browse/FrameHost.h"

#include <cstdio>

namespace brevola {

void StderrFrameHost::ShowMessage(const std::string& text)
{
    std::fprintf(stderr, "Brevola: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace brevola
