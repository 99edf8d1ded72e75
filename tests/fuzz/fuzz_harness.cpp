#include "fuzz_harness.h"

#include "demo_context.h"
#include "image_check.h"
#include "load_cost.h"

#include <GL/freeglut.h>
#include <IL/il.h>
#include <IL/ilut.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// How many inputs ran and how many the check admitted. With FUZZ_COUNTS naming a file, the
// counts live in that file, shared by every process that names it and kept when one of them dies
// on a finding, so that a whole fuzz run can be summed up.
struct TCounts {
  uint64_t Executions;
  uint64_t Admitted;
};

// What DevIL made of an admitted input, as coverage the fuzzer sees (libFuzzer reads counters
// in this section as its own): DevIL is not instrumented, so without them every admitted input
// would look alike. A counter for each error DevIL reports, each power of two of the pixels it
// decoded, and each kind of image (format and sample type) it made.
constexpr size_t ErrorCounters = 32, SizeCounters = 32, KindCounters = 64;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t DevilCounters[ErrorCounters + SizeCounters + KindCounters];

TCounts *Counts = nullptr;
int MaxTextureSize = 0;
std::string InputFolder;
std::string InputPath;

TCounts *MapCounts() {
  const char *path = std::getenv("FUZZ_COUNTS");
  if (path && *path) {
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ftruncate(fd, sizeof(TCounts)) == 0) {
      void *shared = mmap(nullptr, sizeof(TCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      close(fd);
      if (shared != MAP_FAILED)
        return static_cast<TCounts *>(shared);
    }
    std::fprintf(stderr, "fuzz harness: cannot map FUZZ_COUNTS file %s\n", path);
    std::exit(1);
  }
  static TCounts own = {0, 0};
  return &own;
}

void PrintCountsProc() {
  std::fprintf(stderr, "fuzz harness: admitted %llu of %llu inputs\n",
               (unsigned long long)Counts->Admitted, (unsigned long long)Counts->Executions);
  if (!InputPath.empty())
    unlink(InputPath.c_str());
  if (!InputFolder.empty())
    rmdir(InputFolder.c_str());
}

void MakeInputFolder() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/image-check-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("fuzz harness: mkdtemp");
    std::exit(1);
  }
  InputFolder = pattern;
}

bool WriteInput(const uint8_t *data, size_t size) {
  std::FILE *file = std::fopen(InputPath.c_str(), "wb");
  if (!file)
    return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

unsigned Log2(uint64_t n) {
  unsigned log = 0;
  while (n >>= 1)
    ++log;
  return log;
}

// Reads what DevIL left from the load without changing it: its errors, and the image it keeps
// bound after a load that made a texture.
void CountDevilOutcome(GLuint texture) {
  for (ILenum error = ilGetError(); error != IL_NO_ERROR; error = ilGetError())
    DevilCounters[error % ErrorCounters] = 1;
  if (texture == 0)
    return;
  const uint64_t pixels =
      uint64_t(ilGetInteger(IL_IMAGE_WIDTH)) * uint64_t(ilGetInteger(IL_IMAGE_HEIGHT));
  DevilCounters[ErrorCounters + Log2(pixels) % SizeCounters] = 1;
  const unsigned kind =
      unsigned(ilGetInteger(IL_IMAGE_FORMAT)) * 31u + unsigned(ilGetInteger(IL_IMAGE_TYPE));
  DevilCounters[ErrorCounters + SizeCounters + kind % KindCounters] = 1;
}

// DevIL keeps the image it loaded until the next load frees it. Its pixels are replaced by one
// here, so that freeing a large image (milliseconds of unmapping) falls outside the next
// measurement, which is of another file, and the heap's figure starts without it.
void ReleaseDevilImage() {
  ilTexImage(1, 1, 1, 1, IL_LUMINANCE, IL_UNSIGNED_BYTE, nullptr);
}

// The check with a fresh budget, as the program checks each image, and when it admits the input
// the load, with its cost measured from the check's first byte to the texture.
TMeasuredCost CheckAndLoad(bool &admitted) {
  StartMeasuring();
  TImageBudget budget;
  admitted = budget.Admit(InputPath.c_str(), MaxTextureSize);
  CheckDone();
  const GLuint texture = admitted ? ilutGLLoadImage(InputPath.data()) : 0;
  const TMeasuredCost measured = Measured();
  if (admitted)
    CountDevilOutcome(texture);
  if (texture != 0)
    glDeleteTextures(1, &texture);
  if (admitted)
    ReleaseDevilImage();
  return measured;
}

// Aborts, a finding for libFuzzer, when the input cost more than the budget's prediction for it
// allows (a refused file: more memory than the floor allows). A time over the limit is measured
// twice more and the least of the three counts, so that a moment of a busy machine is no finding;
// the heap's figure is the same on every run.
void CompareWithPrediction(TMeasuredCost measured, bool admitted, size_t size) {
  TImageCost predicted;
  if (admitted)
    CheckImageFile(InputPath.c_str(), MaxTextureSize, predicted);
  const TMeasuredCost allowed = Allowed(admitted, predicted, size);
  for (int retry = 0; retry < 2 && measured.LoadNanoseconds > allowed.LoadNanoseconds; ++retry) {
    bool again = false;
    const TMeasuredCost remeasured = CheckAndLoad(again);
    if (remeasured.LoadNanoseconds < measured.LoadNanoseconds) {
      measured.CheckNanoseconds = remeasured.CheckNanoseconds;
      measured.LoadNanoseconds = remeasured.LoadNanoseconds;
    }
  }
  if (!Exceeds(measured, allowed))
    return;
  ReportExcess(admitted, predicted, measured, allowed, size);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Counts = MapCounts();
  if (MeasuringCosts())
    InstallHeapCounter();
  MaxTextureSize = MakeDemoContext("image-check-fuzz");
  MakeInputFolder();
  std::atexit(PrintCountsProc);
  std::fprintf(stderr, "fuzz harness: GL_MAX_TEXTURE_SIZE %d, inputs in %s%s\n", MaxTextureSize,
               InputFolder.c_str(), MeasuringCosts() ? ", costs measured" : "");
  return 0;
}

void LoadAsTheDemoDoes(const uint8_t *data, size_t size, const char *extension) {
  if (InputPath.empty())
    InputPath = InputFolder + "/input." + extension;
  if (!WriteInput(data, size)) {
    std::perror("fuzz harness: cannot write the input file");
    std::abort();
  }
  __atomic_fetch_add(&Counts->Executions, 1, __ATOMIC_RELAXED);
  bool admitted = false;
  const TMeasuredCost measured = CheckAndLoad(admitted);
  if (admitted)
    __atomic_fetch_add(&Counts->Admitted, 1, __ATOMIC_RELAXED);
  if (MeasuringCosts())
    CompareWithPrediction(measured, admitted, size);
}
