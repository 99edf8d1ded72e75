#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The loading side of the measurement, the same on every platform: a GL context made as the demo
// makes it, the demo's own load of one file, and the report of what it gave. The measurement runs
// it in a child process of its own for each file: a fork on Linux, the Windows probe under Wine.

// Makes a small freeglut window with the demo's display mode and binds the image library to GL.
void MakeDemoContext(const char *name);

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
