// The Windows side of the image corpus measurement, which measure-image-corpus --windows runs
// under Wine, so that the library measured and the check asked are those the Windows build ships:
//   windows-probe load FILE   loads FILE as the demo does, on a GL context as the demo makes it,
//                             and writes the report of texture_load.h to standard output
//   windows-probe check DIR   reads file names from standard input, one a line, and writes for
//                             each a line "1" when the image check admits DIR\NAME as the first
//                             of the five images, "0" when it refuses it
// The load's memory is the peak working set above the working set before the load; no cap or
// allocation trap is set.

#include "demo_context.h"
#include "image_check.h"
#include "texture_load.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// GL_MAX_TEXTURE_SIZE of Mesa's llvmpipe, which Wine's OpenGL hands the calls to.
constexpr int MaxTextureSize = 16384;

PROCESS_MEMORY_COUNTERS MemoryCounters() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters;
}

int Load(const char *path) {
  MakeDemoContext("windows-probe");
  uint64_t before = 0;
  const TMemoryProbe memory{[&] { before = MemoryCounters().WorkingSetSize; },
                            [&] {
                              const uint64_t peak = MemoryCounters().PeakWorkingSetSize;
                              return peak > before ? peak - before : 0;
                            }};
  _setmode(_fileno(stdout), _O_BINARY);
  LoadAndReport(path, memory, stdout);
  return 0;
}

int Check(const std::string &dir) {
  char name[4096];
  while (std::fgets(name, sizeof name, stdin)) {
    name[std::strcspn(name, "\r\n")] = '\0';
    const std::string path = dir + "\\" + name;
    std::printf("%d\n", TImageBudget().Admit(path.c_str(), MaxTextureSize) ? 1 : 0);
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "load") == 0)
    return Load(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0)
    return Check(argv[2]);
  std::fprintf(stderr, "usage: %s load FILE | check DIR\n", argv[0]);
  return 2;
}
