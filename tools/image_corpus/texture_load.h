#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The loading side of the measurement, the same on every platform: the demo's own load of one file
// (in a GL context made by MakeDemoContext) and the report of what it gave. The measurement runs
// it in a child process of its own for each file: a fork on Linux, the Windows probe under Wine.

// How the platform measures the memory a load takes: called just before and just after it; the
// second returns the peak resident bytes during the load above the resident bytes before it.
struct TMemoryProbe {
  std::function<void()> BeforeLoad;
  std::function<uint64_t()> ExtraBytesAfterLoad;
};

// Loads path with ilutGLLoadImage, timing it, and writes to out the report line "loaded seconds
// extra-bytes library-format width height", then the texture's RGBA pixels as drawing samples
// them, bottom row first.
void LoadAndReport(const std::string &path, const TMemoryProbe &memory, std::FILE *out);
