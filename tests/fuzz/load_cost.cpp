#include "load_cost.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The margins over the prediction, the added ones per byte of input: what a gibibyte's file may
// cost unpredicted, 50 ms and 48 MiB, shared out over its bytes. A term the model lacks shows in
// a small input once it costs more than that a byte and more than the floor in all.
constexpr double TimeFactor = 1.5, PeakFactor = 1.2;
constexpr double MarginNsPerByte = 50e6 / double(1 << 30);
constexpr double MarginBytesPerByte = 48.0 / 1024;
// The floor: what every load costs whatever its image, beyond 1.5 and 1.2 times the prediction,
// in the seed and regression corpora on a busy machine: up to 0.6 ms (1.7 ms with DevIL 1.8.0
// under the sanitizers) and 0.2 MiB.
constexpr uint64_t FloorNs = 3'000'000;
constexpr uint64_t FloorBytes = uint64_t(1) << 19;

// The heap as the hooks see it; the GL's threads allocate too.
std::atomic<int64_t> LiveBytes{0}, PeakBytes{0}, StartBytes{0};
uint64_t StartNs = 0, CheckDoneNs = 0;

void RaisePeak(int64_t live) {
  int64_t peak = PeakBytes.load(std::memory_order_relaxed);
  while (live > peak && !PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    ;
}

void OnMalloc(const volatile void *, size_t size) {
  RaisePeak(LiveBytes.fetch_add(int64_t(size), std::memory_order_relaxed) + int64_t(size));
}

void OnFree(const volatile void *pointer) {
  if (pointer)
    LiveBytes.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(pointer))),
                        std::memory_order_relaxed);
}

uint64_t CpuNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

double Mib(uint64_t bytes) {
  return double(bytes) / double(1 << 20);
}

double Ms(uint64_t ns) {
  return double(ns) / 1e6;
}

} // namespace

const char *CostMode() {
  const char *mode = std::getenv("FUZZ_COST");
  return mode && *mode && std::strcmp(mode, "0") != 0 ? mode : nullptr;
}

bool MeasuringCosts() {
  static const bool measuring = CostMode() != nullptr;
  return measuring;
}

bool ComparingTimes() {
  static const bool comparing = MeasuringCosts() && std::strcmp(CostMode(), "memory") != 0;
  return comparing;
}

void InstallHeapCounter() {
  if (!__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree)) {
    std::fprintf(stderr, "fuzz harness: cannot install the heap counter\n");
    std::exit(1);
  }
}

void StartMeasuring() {
  const int64_t live = LiveBytes.load(std::memory_order_relaxed);
  StartBytes.store(live, std::memory_order_relaxed);
  PeakBytes.store(live, std::memory_order_relaxed);
  StartNs = CheckDoneNs = CpuNanoseconds();
}

void CheckDone() {
  CheckDoneNs = CpuNanoseconds();
}

TMeasuredCost Measured() {
  TMeasuredCost measured;
  measured.CheckNanoseconds = CheckDoneNs - StartNs;
  measured.LoadNanoseconds = CpuNanoseconds() - CheckDoneNs;
  const int64_t growth =
      PeakBytes.load(std::memory_order_relaxed) - StartBytes.load(std::memory_order_relaxed);
  measured.PeakBytes = uint64_t(growth > 0 ? growth : 0);
  return measured;
}

TMeasuredCost Allowed(bool admitted, const TImageCost &predicted, size_t inputSize) {
  TMeasuredCost allowed;
  allowed.LoadNanoseconds = UINT64_MAX;
  if (admitted && ComparingTimes())
    allowed.LoadNanoseconds =
        uint64_t(TimeFactor * double(predicted.Nanoseconds) + MarginNsPerByte * double(inputSize)) +
        FloorNs;
  allowed.PeakBytes =
      uint64_t(PeakFactor * double(predicted.PeakBytes) + MarginBytesPerByte * double(inputSize)) +
      FloorBytes;
  return allowed;
}

bool Exceeds(const TMeasuredCost &measured, const TMeasuredCost &allowed) {
  return measured.LoadNanoseconds > allowed.LoadNanoseconds ||
         measured.PeakBytes > allowed.PeakBytes;
}

void ReportExcess(bool admitted, const TImageCost &predicted, const TMeasuredCost &measured,
                  const TMeasuredCost &allowed, size_t inputSize) {
  char allowedTime[32] = "any time";
  if (allowed.LoadNanoseconds != UINT64_MAX)
    std::snprintf(allowedTime, sizeof allowedTime, "%.3f ms", Ms(allowed.LoadNanoseconds));
  if (admitted)
    std::fprintf(stderr,
                 "ERROR: the load costs more than the budget predicts (%zu bytes of input): "
                 "predicted %.3f ms and %.3f MiB, measured %.3f ms (after the check's %.3f ms) "
                 "and %.3f MiB, allowed %s and %.3f MiB\n",
                 inputSize, Ms(predicted.Nanoseconds), Mib(predicted.PeakBytes),
                 Ms(measured.LoadNanoseconds), Ms(measured.CheckNanoseconds),
                 Mib(measured.PeakBytes), allowedTime, Mib(allowed.PeakBytes));
  else
    std::fprintf(stderr,
                 "ERROR: the check of a file it refuses holds more memory than allowed (%zu bytes "
                 "of input): %.3f MiB, allowed %.3f MiB\n",
                 inputSize, Mib(measured.PeakBytes), Mib(allowed.PeakBytes));
}
