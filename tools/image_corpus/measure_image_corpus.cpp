// Measures the image check against the image library on a folder of images. For each file it
// finds the truth by loading the file the way the demo does (ilutGLLoadImage on a real GL
// context, in a child process under a time limit and a memory cap), reading the texture back and
// comparing it with ImageMagick's decoding; then it asks the image check, built from this tree,
// and prints per class how many files the check accepts and refuses, and the files where
// check and truth disagree. The truth is cached per file content in CORPUS/truth.tsv, so a run
// with another check only re-runs the check.
//
// Usage: measure-image-corpus [--windows PROBE_EXE] CORPUS_DIR   (needs an X display: run it under
// scripts/with-xvfb). With --windows the image library and the check are those of the Windows
// build: each file is loaded by the Windows probe (windows_probe.cpp) under Wine, which also
// answers the check, and the truth is cached in CORPUS/truth-windows.tsv.

#include "demo_context.h"
#include "image_check.h"
#include "png_reference.h"
#include "texture_load.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// GL_MAX_TEXTURE_SIZE of Mesa's llvmpipe, the renderer the demo gets here.
constexpr int MaxTextureSize = 16384;
// A load is exhausting past these: a few seconds, and about a gigabyte beyond the texture's own
// RGBA pixels (the copies the library and GL keep of them count against the gigabyte).
constexpr double MaxLoadSeconds = 5;
constexpr uint64_t MaxExtraBytes = uint64_t(1) << 30;
// The child is ended past these; the address-space cap comes on top of what the process has
// mapped before the load, and an allocation refused under it ends the child (allocation_trap).
constexpr int ChildTimeoutSeconds = 30;
constexpr uint64_t ChildAddressSpaceBytes = uint64_t(6) << 30;
constexpr char TrapMessage[] = "allocation failed under the memory cap";
constexpr char CacheName[] = "truth.tsv";
constexpr char WindowsCacheName[] = "truth-windows.tsv";
// Runs the Windows probe: the Wine loader, from WINE when set.
constexpr char DefaultWine[] = "/usr/lib/wine/wine64";

using TPixels = std::vector<uint8_t>; // RGBA, top row first

struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  TPixels Pixels;
};

// What loading one file in a child process gave.
struct TLoad {
  // Returned: the child wrote its report; Crashed: it died of a signal or exited without one.
  enum TEnd { Returned, TimedOut, MemoryCap, Crashed } End = Returned;
  std::string Crash;   // the signal or exit status, and the first line the child wrote
  bool Loaded = false; // ilutGLLoadImage gave a texture name
  double Seconds = 0;
  uint64_t ExtraBytes = 0; // peak resident size during the load above the size before it
  std::string LibraryFormat;
  TRgbaImage Texture;
};

struct TTruth {
  std::string Class; // good, wrong, exhausting, failed, crashed, unverified
  int Width = 0;
  int Height = 0;
  double Seconds = 0;
  double ExtraMiB = 0;
  double MeanDiff = 0;
  int MaxDiff = 0;
  std::string Note;
};

uint64_t ReadStatusKiB(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0)
      return std::strtoull(line.c_str() + length + 1, nullptr, 10);
  return 0;
}

// The child on Linux: the address space capped, the peak resident size reset before the load.
[[noreturn]] void LoadInChild(const std::string &path, int out) {
  MakeDemoContext("measure-image-corpus");
  uint64_t before = 0;
  rlimit unlimited{};
  const TMemoryProbe memory{[&] {
                              before = ReadStatusKiB("VmRSS:") * 1024;
                              rlimit cap;
                              getrlimit(RLIMIT_AS, &cap);
                              unlimited = cap;
                              cap.rlim_cur =
                                  ReadStatusKiB("VmSize:") * 1024 + ChildAddressSpaceBytes;
                              setrlimit(RLIMIT_AS, &cap);
                              // Resets the peak resident size, so that VmHWM after is the load's
                              // own peak.
                              std::ofstream clear("/proc/self/clear_refs");
                              clear << "5";
                            },
                            [&] {
                              const uint64_t peak = ReadStatusKiB("VmHWM:") * 1024;
                              setrlimit(RLIMIT_AS, &unlimited);
                              return peak > before ? peak - before : 0;
                            }};
  FILE *report = fdopen(out, "wb");
  if (!report)
    _exit(3);
  LoadAndReport(path, memory, report);
  _exit(0);
}

// The child for the Windows build: the probe under Wine, which loads the file and writes the same
// report. Wine's processes cannot take an address-space cap (Wine reserves most of the address
// space at start), so the probe measures the load's memory itself and nothing caps it.
[[noreturn]] void ExecWindowsProbe(const std::string &probe, const std::string &path, int out) {
  dup2(out, STDOUT_FILENO);
  const char *wine = std::getenv("WINE") ? std::getenv("WINE") : DefaultWine;
  const std::string windowsPath = "Z:" + path;
  execl(wine, wine, probe.c_str(), "load", windowsPath.c_str(), static_cast<char *>(nullptr));
  _exit(4);
}

std::string ReadFileText(int fd, size_t limit) {
  std::string text(limit, '\0');
  const ssize_t n = pread(fd, &text[0], limit, 0);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

// GL keeps the bottom row first, as the library hands rows to it; the reference is top row first.
void FlipRows(TRgbaImage &image) {
  const size_t stride = size_t(image.Width) * 4;
  for (int top = 0, bottom = image.Height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(image.Pixels.begin() + long(top * stride),
                     image.Pixels.begin() + long((top + 1) * stride),
                     image.Pixels.begin() + long(bottom * stride));
}

bool ParseChildReport(int fd, TLoad &load) {
  FILE *report = fdopen(dup(fd), "rb");
  if (!report)
    return false;
  std::rewind(report);
  int loaded = 0;
  unsigned long long extra = 0;
  char format[64];
  const bool parsed = std::fscanf(report, "%d %lf %llu %63s %d %d", &loaded, &load.Seconds, &extra,
                                  format, &load.Texture.Width, &load.Texture.Height) == 6 &&
                      std::fgetc(report) == '\n';
  if (parsed) {
    load.Loaded = loaded != 0;
    load.ExtraBytes = extra;
    load.LibraryFormat = format;
    load.Texture.Pixels.resize(size_t(load.Texture.Width) * size_t(load.Texture.Height) * 4);
    const size_t got =
        std::fread(load.Texture.Pixels.data(), 1, load.Texture.Pixels.size(), report);
    if (got != load.Texture.Pixels.size())
      load.Texture = TRgbaImage();
    FlipRows(load.Texture);
  }
  std::fclose(report);
  return parsed;
}

int TemporaryFile() {
  char name[] = "/tmp/measure-image-corpus-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0)
    unlink(name);
  return fd;
}

// The Windows probe to load with, or empty to load in a fork of this process.
std::string WindowsProbe;

TLoad LoadWithLibrary(const std::string &path) {
  TLoad load;
  const int report = TemporaryFile(), errors = TemporaryFile();
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(errors, STDERR_FILENO);
    dup2(errors, STDOUT_FILENO);
    if (!WindowsProbe.empty())
      ExecWindowsProbe(WindowsProbe, path, report);
    LoadInChild(path, report);
  }
  int status = 0;
  rusage usage{};
  const auto deadline = start + std::chrono::seconds(ChildTimeoutSeconds);
  while (wait4(child, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      load.End = TLoad::TimedOut;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double childSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string output = ReadFileText(errors, 1 << 16);
  if (load.End == TLoad::Returned && WIFSIGNALED(status)) {
    const bool trapped = output.find(TrapMessage) != std::string::npos;
    load.End = trapped ? TLoad::MemoryCap : TLoad::Crashed;
    load.Crash = "signal " + std::to_string(WTERMSIG(status));
  } else if (load.End == TLoad::Returned && !ParseChildReport(report, load)) {
    load.End = TLoad::Crashed;
    load.Crash = "exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (load.End == TLoad::Crashed && !output.empty())
    load.Crash += ": " + output.substr(0, output.find('\n'));
  if (load.End != TLoad::Returned) {
    // Time and memory of the whole child: the load never finished.
    load.Seconds = childSeconds;
    load.ExtraBytes = uint64_t(usage.ru_maxrss) * 1024;
  }
  close(report);
  close(errors);
  return load;
}

// Reads a PAM stream of 8-bit samples (grey, grey and alpha, RGB or RGBA) as RGBA.
bool ReadPam(FILE *pipe, TRgbaImage &image) {
  int width = 0, height = 0, depth = 0, maxValue = 0;
  char line[256];
  bool header = std::fgets(line, sizeof line, pipe) && std::strncmp(line, "P7", 2) == 0;
  while (header && std::fgets(line, sizeof line, pipe) && std::strncmp(line, "ENDHDR", 6) != 0) {
    std::sscanf(line, "WIDTH %d", &width);
    std::sscanf(line, "HEIGHT %d", &height);
    std::sscanf(line, "DEPTH %d", &depth);
    std::sscanf(line, "MAXVAL %d", &maxValue);
  }
  header = header && width > 0 && height > 0 && depth >= 1 && depth <= 4 && maxValue == 255;
  TPixels samples(header ? size_t(width) * size_t(height) * size_t(depth) : 0);
  if (!header || std::fread(samples.data(), 1, samples.size(), pipe) != samples.size())
    return false;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(size_t(width) * size_t(height) * 4);
  const bool hasAlpha = depth == 2 || depth == 4, grey = depth <= 2;
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
    const uint8_t *s = &samples[i * size_t(depth)];
    uint8_t *d = &image.Pixels[i * 4];
    d[0] = s[0];
    d[1] = grey ? s[0] : s[1];
    d[2] = grey ? s[0] : s[2];
    d[3] = hasAlpha ? s[depth - 1] : 255;
  }
  return true;
}

// Runs command and reads the PAM it writes; false when it fails or writes no whole image.
bool DecodeWith(const std::string &command, TRgbaImage &image) {
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return false;
  const bool read = ReadPam(pipe, image);
  return pclose(pipe) == 0 && read;
}

bool HasExtension(const std::string &path, const char *lower, const char *upper) {
  const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
  return ext == lower || ext == upper;
}

bool IsPngName(const std::string &path) {
  return HasExtension(path, ".png", ".PNG");
}

bool IsTgaName(const std::string &path) {
  return HasExtension(path, ".tga", ".TGA");
}

// The reference decoding: for a PNG libpng's own, the library DevIL decodes PNG with; otherwise
// (or where libpng refuses the file) ImageMagick's, in sRGB (so CMYK and YCCK become RGB), a TGA
// turned upright by its origin (ImageMagick reports it without applying it). An Exif Orientation
// is not applied: the demo draws a JPEG or PNG as stored, as the library and GL texture tools do
// (README.md says why). Where ImageMagick refuses a file (a JPEG of over 1000 scans, a colour
// index past the map), PIL's; where PIL does too, netpbm's (which gives no alpha).
bool LoadReference(const std::string &path, TRgbaImage &image, std::string &decoder) {
  decoder = "libpng";
  if (IsPngName(path) && DecodePngWithLibpng(path, image.Width, image.Height, image.Pixels))
    return true;
  static const char PilToPam[] =
      "import sys; from PIL import Image; Image.MAX_IMAGE_PIXELS = None; "
      "im = Image.open(sys.argv[1]).convert('RGBA'); w, h = im.size; sys.stdout.buffer.write("
      "b'P7\\nWIDTH %d\\nHEIGHT %d\\nDEPTH 4\\nMAXVAL 255\\nTUPLTYPE RGB_ALPHA\\nENDHDR\\n' "
      "% (w, h) + im.tobytes())";
  const std::string quoted = "'" + path + "'";
  const std::string upright = IsTgaName(path) ? " -auto-orient" : "";
  const struct {
    const char *Name;
    std::string Command;
  } Decoders[] = {
      {"ImageMagick", "timeout 120 /usr/bin/convert -limit memory 4GiB -limit map 8GiB " + quoted +
                          upright + " -colorspace sRGB -alpha on -depth 8 pam:-"},
      {"PIL", "timeout 120 /usr/bin/python3 -c \"" + std::string(PilToPam) + "\" " + quoted},
      {"netpbm", "timeout 120 anytopnm " + quoted + " | pamdepth 255 | pamtopam"},
  };
  for (const auto &d : Decoders) {
    decoder = d.Name;
    if (DecodeWith("{ " + d.Command + "; } 2>/dev/null", image))
      return true;
  }
  return false;
}

// Decoders must agree to within 8 levels in every sample: ImageMagick widens a 5-bit TGA channel
// v to v * 255 / 31, the library to v * 8, and they narrow 16-bit PNG samples differently. Both
// decode JPEG with the same libjpeg-turbo at its default settings, so there they agree exactly;
// a different DCT method would move samples by a level or two. Every misdecoding in the corpus
// (channels swapped or missing, shifted rows, stripes, wrong colours) is off by far more.
constexpr int MaxSampleDiff = 8;

void Compare(const TRgbaImage &a, const TRgbaImage &b, double &meanDiff, int &maxDiff) {
  uint64_t sum = 0;
  maxDiff = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    const int d = std::abs(int(a.Pixels[i]) - int(b.Pixels[i]));
    sum += uint64_t(d);
    maxDiff = std::max(maxDiff, d);
  }
  meanDiff = a.Pixels.empty() ? 0 : double(sum) / double(a.Pixels.size());
}

TTruth MeasureTruth(const std::string &path) {
  const TLoad load = LoadWithLibrary(path);
  TTruth truth;
  truth.Seconds = load.Seconds;
  truth.ExtraMiB = double(load.ExtraBytes) / (1 << 20);
  truth.Width = load.Texture.Width;
  truth.Height = load.Texture.Height;
  truth.Note = load.LibraryFormat;
  const uint64_t ownBytes = uint64_t(truth.Width) * uint64_t(truth.Height) * 4;
  if (load.End == TLoad::Crashed) {
    truth.Class = "crashed";
    truth.Note = load.Crash;
  } else if (load.End != TLoad::Returned) {
    truth.Class = "exhausting";
    truth.Note = load.End == TLoad::TimedOut
                     ? "ended after " + std::to_string(ChildTimeoutSeconds) + " s"
                     : "allocation refused under the cap";
  } else if (load.Seconds > MaxLoadSeconds || load.ExtraBytes > ownBytes + MaxExtraBytes) {
    truth.Class = "exhausting";
  } else if (!load.Loaded) {
    truth.Class = "failed";
  } else if (load.Texture.Pixels.empty()) {
    truth.Class = "wrong";
    truth.Note += ", no texture image";
  } else {
    TRgbaImage reference;
    std::string decoder;
    if (!LoadReference(path, reference, decoder)) {
      truth.Class = "unverified";
      truth.Note += ", no reference decoder decodes it";
    } else if (reference.Width != truth.Width || reference.Height != truth.Height) {
      truth.Class = "wrong";
      truth.Note += ", " + decoder + " sees " + std::to_string(reference.Width) + "x" +
                    std::to_string(reference.Height);
    } else {
      if (decoder != "ImageMagick" && decoder != "libpng")
        truth.Note += ", reference " + decoder;
      Compare(load.Texture, reference, truth.MeanDiff, truth.MaxDiff);
      truth.Class = truth.MaxDiff <= MaxSampleDiff ? "good" : "wrong";
    }
  }
  return truth;
}

// FNV-1a over the content: the cache key, so a regenerated identical file keeps its truth.
std::string ContentKey(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t hash = 0xcbf29ce484222325ull;
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      hash = (hash ^ uint8_t(block[size_t(i)])) * 0x100000001b3ull;
  }
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hash);
  return text;
}

// Cache lines: key, class, width, height, seconds, extra MiB, mean diff, max diff, note, name.
std::map<std::string, TTruth> ReadCache(const std::string &path) {
  std::map<std::string, TTruth> cache;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key, width, height, seconds, extra, mean, max;
    TTruth t;
    if (std::getline(fields, key, '\t') && std::getline(fields, t.Class, '\t') &&
        std::getline(fields, width, '\t') && std::getline(fields, height, '\t') &&
        std::getline(fields, seconds, '\t') && std::getline(fields, extra, '\t') &&
        std::getline(fields, mean, '\t') && std::getline(fields, max, '\t') &&
        std::getline(fields, t.Note, '\t')) {
      t.Width = std::stoi(width);
      t.Height = std::stoi(height);
      t.Seconds = std::stod(seconds);
      t.ExtraMiB = std::stod(extra);
      t.MeanDiff = std::stod(mean);
      t.MaxDiff = std::stoi(max);
      cache[key] = t;
    }
  }
  return cache;
}

void AppendToCache(const std::string &path, const std::string &key, const std::string &name,
                   const TTruth &t) {
  std::ofstream out(path, std::ios::app);
  char figures[128];
  std::snprintf(figures, sizeof figures, "%d\t%d\t%.3f\t%.1f\t%.3f\t%d", t.Width, t.Height,
                t.Seconds, t.ExtraMiB, t.MeanDiff, t.MaxDiff);
  out << key << '\t' << t.Class << '\t' << figures << '\t' << t.Note << '\t' << name << '\n';
}

std::vector<std::string> ImageNames(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (const dirent *entry = readdir(d)) {
      const std::string name = entry->d_name;
      struct stat st;
      if (name[0] != '.' && name != CacheName && name != WindowsCacheName &&
          stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Figures(const TTruth &t) {
  char text[160];
  std::snprintf(text, sizeof text, "%dx%d, %.2f s, +%.0f MiB, diff mean %.2f max %d", t.Width,
                t.Height, t.Seconds, t.ExtraMiB, t.MeanDiff, t.MaxDiff);
  return text;
}

struct TRow {
  std::string Name;
  TTruth Truth;
  bool Accepted;
};

// A mismatch is a good file refused, or a file of any other class but "failed" accepted (the
// library refusing a file is harmless: the demo prints its error line either way).
bool IsMismatch(const TRow &row) {
  if (row.Truth.Class == "good")
    return !row.Accepted;
  return row.Accepted && row.Truth.Class != "failed";
}

void PrintReport(const std::vector<TRow> &rows) {
  static const char *const Classes[] = {"good",    "wrong",  "exhausting",
                                        "crashed", "failed", "unverified"};
  std::printf("\n%-11s %6s %9s %8s\n", "class", "files", "accepted", "refused");
  for (const char *c : Classes) {
    int files = 0, accepted = 0;
    for (const TRow &row : rows)
      if (row.Truth.Class == c) {
        ++files;
        accepted += row.Accepted;
      }
    if (files)
      std::printf("%-11s %6d %9d %8d\n", c, files, accepted, files - accepted);
  }
  std::printf("\nMismatches (good refused; wrong, exhausting, crashed or unverified accepted):\n");
  for (const char *c : Classes)
    for (const TRow &row : rows)
      if (row.Truth.Class == c && IsMismatch(row))
        std::printf("  %-10s %-8s %-44s %s; %s\n", c, row.Accepted ? "accepted" : "refused",
                    row.Name.c_str(), Figures(row.Truth).c_str(), row.Truth.Note.c_str());
}

// The Windows build's check on every file, asked of the probe under Wine in one run: the names
// go to it one a line, a verdict comes back for each, "1" when the check admits the file.
bool AskWindowsCheck(const std::string &dir, const std::vector<std::string> &names,
                     std::map<std::string, bool> &admitted) {
  char listPath[] = "/tmp/measure-image-corpus-names-XXXXXX";
  const int listFd = mkstemp(listPath);
  FILE *list = listFd >= 0 ? fdopen(listFd, "w") : nullptr;
  if (!list)
    return false;
  for (const std::string &name : names)
    std::fprintf(list, "%s\n", name.c_str());
  std::fclose(list);
  const char *wine = std::getenv("WINE") ? std::getenv("WINE") : DefaultWine;
  const std::string command = std::string("'") + wine + "' '" + WindowsProbe + "' check 'Z:" + dir +
                              "' <" + listPath + " 2>/dev/null";
  FILE *verdicts = popen(command.c_str(), "r");
  char line[16];
  for (const std::string &name : names)
    if (verdicts && std::fgets(line, sizeof line, verdicts))
      admitted[name] = line[0] == '1';
  const bool ended = verdicts && pclose(verdicts) == 0;
  unlink(listPath);
  return ended && admitted.size() == names.size();
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--windows") == 0)
    WindowsProbe = argv[2];
  else if (argc != 2) {
    std::fprintf(stderr, "usage: %s [--windows PROBE_EXE] CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  const std::string cachePath = dir + "/" + (WindowsProbe.empty() ? CacheName : WindowsCacheName);
  // Debian's ImageMagick policy is too tight for the corpus's largest images.
  setenv("MAGICK_CONFIGURE_PATH", IMAGEMAGICK_POLICY_DIR, 1);
  std::map<std::string, TTruth> cache = ReadCache(cachePath);
  const std::vector<std::string> names = ImageNames(dir);
  std::map<std::string, bool> windowsAdmitted;
  if (!WindowsProbe.empty() && !AskWindowsCheck(dir, names, windowsAdmitted)) {
    std::fprintf(stderr, "%s: the Windows probe gave no verdict on every file\n", argv[0]);
    return 1;
  }
  std::vector<TRow> rows;
  for (const std::string &name : names) {
    const std::string path = dir + "/" + name, key = ContentKey(path);
    auto cached = cache.find(key);
    if (cached == cache.end()) {
      const TTruth truth = MeasureTruth(path);
      AppendToCache(cachePath, key, name, truth);
      cached = cache.emplace(key, truth).first;
      std::printf("%-10s %-44s %s; %s\n", truth.Class.c_str(), name.c_str(), Figures(truth).c_str(),
                  truth.Note.c_str());
      std::fflush(stdout);
    }
    // The file as the program takes it when it is the first image to load: each image also has
    // to fit in what the images before it left of the budget of the five.
    const bool admitted = WindowsProbe.empty() ? TImageBudget().Admit(path.c_str(), MaxTextureSize)
                                               : windowsAdmitted[name];
    rows.push_back({name, cached->second, admitted});
  }
  PrintReport(rows);
  return 0;
}
