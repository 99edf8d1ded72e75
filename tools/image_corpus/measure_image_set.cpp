// Loads a set of images the way the demo does (the five images' budget, then ilutGLLoadImage on a
// real GL context, each texture kept) and tells, image by image, whether the budget admitted it,
// how long its check and its load took and the process's peak and current resident size after
// it. The figures behind the budget's calibration come from this tool (see README.md). With
// --load-refused it loads the images the budget refuses too, to time what the budget keeps out.

#include "demo_context.h"
#include "image_check.h"

#include <GL/freeglut.h>
#include <IL/il.h>
#include <IL/ilut.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

uint64_t ReadStatusKiB(const std::string &field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0)
      return std::stoull(line.substr(field.size()));
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  const bool loadRefused = argc > 1 && std::string(argv[1]) == "--load-refused";
  const int first = loadRefused ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: %s [--load-refused] IMAGE...   (in the order the demo loads them)\n",
                 argv[0]);
    return 2;
  }
  const int maxTextureSize = MakeDemoContext("measure-image-set");

  std::printf("%-40s %15s %8s %8s %8s %10s %10s %10s\n", "image", "verdict", "check_s", "load_s",
              "model_s", "peak_MiB", "model_MiB", "rss_MiB");
  TImageBudget budget;
  const auto setStart = std::chrono::steady_clock::now();
  int status = 0;
  for (int i = first; i < argc && status == 0; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const bool admitted = budget.Admit(argv[i], maxTextureSize);
    const double check = SecondsSince(start);
    const auto loadStart = std::chrono::steady_clock::now();
    const GLuint texture = admitted || loadRefused ? ilutGLLoadImage(argv[i]) : 0;
    const double load = SecondsSince(loadStart);
    const char *verdict = !admitted ? (texture ? "refused, loaded" : "refused")
                          : texture ? "loaded"
                                    : "failed";
    TImageCost cost; // what the budget's model predicts for the image alone
    CheckImageFile(argv[i], maxTextureSize, cost);
    std::printf("%-40s %15s %8.2f %8.2f %8.2f %10.0f %10.0f %10.0f\n", argv[i], verdict, check,
                load, cost.Nanoseconds / 1e9, ReadStatusKiB("VmHWM:") / 1024.0,
                cost.PeakBytes / 1048576.0, ReadStatusKiB("VmRSS:") / 1024.0);
    status = texture ? 0 : 1; // the demo ends at the first image it cannot load
  }
  std::printf("set: %.2f s, peak %.0f MiB\n", SecondsSince(setStart),
              ReadStatusKiB("VmHWM:") / 1024.0);
  return status;
}
