// Hundreds of damaged copies of each of the demo's five images, each run with the real demo in a
// working directory where only that one file is replaced. Every run must end in one of two ways:
// the damaged file still decodes (the scene shows, and Esc ends the demo with 0), or the demo
// writes its one error line naming that file and ends with 1. A signal, a sanitizer report, a run
// that neither shows the scene nor ends within the hang limit, or one that reaches the memory cap
// fails its mutant, which is then saved for a closer look.

#include "demo_checks.h"
#include "earth_view.h"
#include "image_mutator.h"
#include "process.h"
#include "work_dir.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace {

constexpr uint64_t CorpusSeed = 0x5eed1e55;
// Mutants FirstMutant to FirstMutant + MutantsPerImage - 1 of the seed's sequence.
constexpr uint64_t FirstMutant = FIRST_MUTANT;
constexpr uint64_t MutantsPerImage = MUTANTS_PER_IMAGE;
// Each worker has an X server of its own, so that Esc goes to the one demo on it.
constexpr int Workers = 2;
constexpr int ScreenWidth = 320, ScreenHeight = 240;
// A clean start takes a fraction of a second here; a decoder that loops takes for ever.
constexpr auto HangLimit = 10s;
constexpr auto EscLimit = 5s;
constexpr uint64_t MemoryCapMiB = 4096;

#ifdef SANITIZED_BUILD
// AddressSanitizer reserves terabytes of address space for its shadow memory, so there the cap is
// its own: a larger single allocation, or a larger resident size, ends the run with a report.
std::vector<std::string> DemoCommand() {
  return {PROGRAM_PATH};
}

std::vector<std::string> DemoEnvironment() {
  const char *inherited = std::getenv("ASAN_OPTIONS");
  const std::string cap = std::to_string(MemoryCapMiB);
  return {"ASAN_OPTIONS=" + std::string(inherited ? inherited : "") +
          ":allocator_may_return_null=0:max_allocation_size_mb=" + cap +
          ":hard_rss_limit_mb=" + cap};
}

// A single allocation over the cap shows as a sanitizer report; this is the resident-size one.
constexpr char CapReached[] = "hard rss limit exhausted";
#else
// An address-space cap, and the trap that turns an allocation refused under it into SIGABRT.
std::vector<std::string> DemoCommand() {
  return {"/bin/sh", "-c", "ulimit -v " + std::to_string(MemoryCapMiB * 1024) + " && exec \"$0\"",
          PROGRAM_PATH};
}

std::vector<std::string> DemoEnvironment() {
  return {std::string("LD_PRELOAD=") + ALLOCATION_TRAP};
}

constexpr char CapReached[] = "allocation failed under the memory cap";
#endif

enum class TEnd { Ran, ErrorLine, Failed };

struct TRunResult {
  TEnd End = TEnd::Failed;
  std::string Detail;
};

TRunResult Judge(TProcess &demo, const std::string &image, bool shown) {
  const std::string standardError = demo.Stderr();
  if (const std::string report = SanitizerReportIn(standardError); !report.empty())
    return {TEnd::Failed, "sanitizer report: " + report};
  if (standardError.find(CapReached) != std::string::npos)
    return {TEnd::Failed, "memory cap reached: " + FirstLineWith(standardError, CapReached)};
  const std::string outcome = demo.Outcome();
  if (outcome == "still running")
    return {TEnd::Failed, shown ? "Esc did not end it"
                                : "neither showed the scene nor ended within the hang limit"};
  if (shown && outcome == "exit code 0" && demo.Stdout().empty())
    return {TEnd::Ran, {}};
  if (!shown && outcome == "exit code 1" && demo.Stdout() == ErrorLineFor(image))
    return {TEnd::ErrorLine, {}};
  return {TEnd::Failed, outcome + (shown ? " after showing the scene" : "") +
                            ", standard output '" + demo.Stdout() + "'"};
}

bool ShowsScene(TXServer &server) {
  const TWindow window = server.WaitForTopWindow(0ms);
  return window && server.ShownProperty(window, "_NET_WM_NAME").Text == ProgramTitle &&
         ShowsFrame(server.Screenshot());
}

// Runs the demo in dir until it ends by itself or shows its scene, which Esc then ends.
TRunResult RunDemo(TXServer &server, const TWorkDir &dir, const std::string &image) {
  TProcess demo(DemoCommand(), dir.Path(), server.Name(), DemoEnvironment());
  const auto deadline = std::chrono::steady_clock::now() + HangLimit;
  bool shown = false;
  while (!shown && demo.Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    shown = ShowsScene(server);
  }
  if (shown) {
    server.Xdotool({"key", "Escape"});
    demo.WaitForExit(EscLimit);
  }
  return Judge(demo, image, shown);
}

std::string SaveMutant(const std::string &image, uint64_t index, const TMutant &mutant) {
  namespace fs = std::filesystem;
  fs::create_directories(FAILURES_DIR);
  const fs::path name(image);
  const fs::path path =
      fs::path(FAILURES_DIR) /
      (name.stem().string() + "-mutant-" + std::to_string(index) + name.extension().string());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(mutant.Bytes.data()),
             std::streamsize(mutant.Bytes.size()));
  std::ofstream(path.string() + ".txt") << mutant.What << "\n";
  return path.string();
}

class EarthDemoMutatedImages : public ::testing::TestWithParam<std::string> {};

TEST_P(EarthDemoMutatedImages, RunOrNameTheirFileNeverCrashHangOrRunAway) {
  const std::string image = GetParam();
  const TImageMutator mutator(RepositoryImage(image), FormatOfImage(image), CorpusSeed);
  std::vector<TRunResult> results(MutantsPerImage);
  std::vector<std::string> serverProblems(Workers);
  TRunResult control;
  std::atomic<uint64_t> next{FirstMutant};
  auto work = [&](int worker) {
    TXServer server(ScreenWidth, ScreenHeight);
    if (!server.Ready()) {
      serverProblems[size_t(worker)] = server.Error();
      return;
    }
    TWorkDir dir;
    // The unchanged image first: it must run under the same cap and checks as the mutants.
    if (worker == 0)
      control = RunDemo(server, dir, image);
    for (uint64_t index; (index = next++) < FirstMutant + MutantsPerImage;) {
      dir.Write(image, mutator.Mutant(index).Bytes);
      results[index - FirstMutant] = RunDemo(server, dir, image);
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 0; worker < Workers; ++worker)
    workers.emplace_back(work, worker);
  for (std::thread &worker : workers)
    worker.join();

  for (const std::string &problem : serverProblems)
    EXPECT_EQ(problem, "") << "a worker's X server";
  EXPECT_EQ(control.End, TEnd::Ran) << "the unchanged " << image << ": " << control.Detail;
  std::map<TEnd, int> counts;
  for (uint64_t index = FirstMutant; index < FirstMutant + MutantsPerImage; ++index) {
    const TRunResult &result = results[index - FirstMutant];
    ++counts[result.End];
    if (result.End == TEnd::Failed) {
      const TMutant mutant = mutator.Mutant(index);
      ADD_FAILURE() << image << " mutant " << index << " (" << mutant.What << "): " << result.Detail
                    << "; saved as " << SaveMutant(image, index, mutant);
    }
  }
  std::cout << image << ": mutants " << FirstMutant << " to " << FirstMutant + MutantsPerImage - 1
            << " of seed " << std::hex << CorpusSeed << std::dec << ": " << counts[TEnd::Ran]
            << " ran, " << counts[TEnd::ErrorLine] << " ended with the error line, "
            << counts[TEnd::Failed] << " failed" << std::endl;
}

std::string NameOf(const ::testing::TestParamInfo<std::string> &info) {
  std::string name = info.param;
  name[name.find('.')] = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(CORPUS, EarthDemoMutatedImages, ::testing::ValuesIn(ImageNames), NameOf);

} // namespace
