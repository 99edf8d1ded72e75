#pragma once

#include "image_check.h"

#include <cstddef>
#include <cstdint>

// The cost mode of the fuzz targets (FUZZ_COST=1): every input's check and load measured and
// compared with what the budget predicted for it. The measured time is the process's CPU time,
// which a busy machine does not stretch as it does the wall clock and which counts the GL's
// threads; the time compared is the load's after the check, as the check itself runs here with
// the sanitizers and coverage instrumentation, many times slower than in the program (DevIL,
// libpng, libjpeg and Mesa run as the program runs them, 1.8.0 with the sanitizers). The
// measured memory is the peak of the heap, every library's allocations and the check's included,
// above where it stood when the check began, as the sanitizer's malloc and free hooks count it.

struct TMeasuredCost {
  uint64_t CheckNanoseconds = 0;
  uint64_t LoadNanoseconds = 0; // DevIL's, ILUT's and the GL's, after the check
  uint64_t PeakBytes = 0;
};

// FUZZ_COST=memory compares the heap alone, which a busy machine does not change: the figure for
// the regression tests, which run beside others.
bool MeasuringCosts();
bool ComparingTimes();

// Starts counting the heap; from then on StartMeasuring and Measured bracket one input, and
// CheckDone marks the end of its check.
void InstallHeapCounter();
void StartMeasuring();
void CheckDone();
TMeasuredCost Measured();

// The most an input of this size may cost given the budget's prediction: 1.5 times the predicted
// time plus 50 ms, 1.2 times the predicted peak plus 48 MiB, the added margins scaled to the
// input, which is small, from a file of a gibibyte, plus a floor for what every load costs
// whatever its size (its fixed allocations, the clock's and the machine's noise). A file the check
// refuses has no prediction: its check may take any time (it may decode much before it refuses)
// but no more memory than the floor and the margin, as the check reads in bounded windows. With
// FUZZ_COST=memory any time is allowed.
TMeasuredCost Allowed(bool admitted, const TImageCost &predicted, size_t inputSize);

bool Exceeds(const TMeasuredCost &measured, const TMeasuredCost &allowed);

// The report of an input whose cost exceeds what is allowed, on stderr.
void ReportExcess(bool admitted, const TImageCost &predicted, const TMeasuredCost &measured,
                  const TMeasuredCost &allowed, size_t inputSize);
