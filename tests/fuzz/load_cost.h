#pragma once

#include "image_check.h"

#include <cstddef>
#include <cstdint>

// The cost mode of the fuzz targets (FUZZ_COST=1): every input's check and load measured and
// compared with what the budget predicted for it. The measured time is the process's CPU time,
// which a busy machine does not stretch as it does the wall clock and which counts the GL's
// threads; the measured memory is the peak of the heap, every library's allocations included,
// above where it stood when the check began, as the sanitizer's malloc and free hooks count it.

struct TMeasuredCost {
  uint64_t Nanoseconds = 0;
  uint64_t PeakBytes = 0;
};

bool MeasuringCosts();

// Starts counting the heap; from then on StartMeasuring and Measured bracket one input.
void InstallHeapCounter();
void StartMeasuring();
TMeasuredCost Measured();

// The most an input of this size may cost given the budget's prediction: 1.5 times the predicted
// time plus 50 ms, 1.2 times the predicted peak plus 48 MiB, the added margins scaled to the
// input, which is small, from a file of a gibibyte, plus a floor for what every load costs
// whatever its size (its fixed allocations, the clock's and the machine's noise). A file the check
// refuses has no prediction: its check may take any time (it may decode much before it refuses)
// but no more memory than the floor and the margin, as the check reads in bounded windows.
TMeasuredCost Allowed(bool admitted, const TImageCost &predicted, size_t inputSize);

bool Exceeds(const TMeasuredCost &measured, const TMeasuredCost &allowed);

// The report of an input whose cost exceeds what is allowed, on stderr.
void ReportExcess(bool admitted, const TImageCost &predicted, const TMeasuredCost &measured,
                  const TMeasuredCost &allowed, size_t inputSize);
