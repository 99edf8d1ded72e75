/*
 * Wraps the driver's display and idle callbacks to time a run, with all state in file-level
 * variables, so a process has one probe. Phases fills through MarkProbePhase, partly before the
 * main loop starts. Once StartFrameProbe has installed the wrappers, a display callback that drew
 * a scene goes once to RecordFirstFrame and afterwards to CountFrame, and the same callback ends
 * the run when Samples is full.
 */
#include "frame_probe.h"

#include "demo.h"
#include "shutdown.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first second after the first frame is left out: the renderer still settles then.
constexpr double WarmUpSeconds = 1.0;
constexpr double SampleSeconds = 1.0;

struct TPhase {
  // Borrowed, not copied: the text must live until the report is written, as a string literal
  // does.
  const char *Name;
  long long RealTimeUs;
  long RssKb;
  long HwmKb;
};

struct TSample {
  double Fps;
  long RssKb;
};

TProbeOptions Options;
std::string Renderer;
std::vector<TPhase> Phases;
bool SceneStarted = false;
bool FirstFrameShown = false;
// Lies in the future during the warm-up, which is how CountFrame knows to skip those frames.
double SampleStart = 0;
int SampleFrames = 0;
std::vector<TSample> Samples;

double MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

long long RealTimeMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// A "Name:   N kB" figure of /proc/self/status, or -1 when it is missing.
long StatusKb(const char *name) {
  FILE *status = std::fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  long kb = -1;
  char line[256];
  const size_t nameLength = std::strlen(name);
  // The colon test keeps a name from matching a longer one that starts with it.
  while (kb < 0 && std::fgets(line, sizeof line, status))
    if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':')
      kb = std::strtol(line + nameLength + 1, nullptr, 10);
  std::fclose(status);
  return kb;
}

void WriteReportAndEnd() {
  FILE *report = std::fopen(Options.ReportPath, "w");
  if (!report) {
    std::perror(Options.ReportPath);
    Shutdown(2);
  }
  std::fprintf(report, "renderer %s\n", Renderer.c_str());
  std::fprintf(report, "window %d %d\n", glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
  for (const TPhase &phase : Phases)
    std::fprintf(report, "phase %s %lld %ld %ld\n", phase.Name, phase.RealTimeUs, phase.RssKb,
                 phase.HwmKb);
  for (const TSample &sample : Samples)
    std::fprintf(report, "sample %.2f %ld\n", sample.Fps, sample.RssKb);
  std::fprintf(report, "peak_rss_kb %ld\n", StatusKb("VmHWM"));
  std::fclose(report);
  Shutdown(0);
}

// Waits until the X server has taken the swapped picture, so that the stamp marks it on screen.
void RecordFirstFrame() {
  XSync(glXGetCurrentDisplay(), False);
  MarkProbePhase("first_frame");
  FirstFrameShown = true;
  SampleStart = MonotonicSeconds() + WarmUpSeconds;
}

void CountFrame() {
  const double now = MonotonicSeconds();
  if (now <= SampleStart)
    return;
  ++SampleFrames;
  const double elapsed = now - SampleStart;
  if (elapsed < SampleSeconds)
    return;
  // Divides by the time really elapsed, not by SampleSeconds: 61 frames in 1.02 s give 59.80.
  Samples.push_back({SampleFrames / elapsed, StatusKb("VmRSS")});
  SampleStart = now;
  SampleFrames = 0;
}

void ProbeDisplayProc() {
  // Read before DisplayProc, which draws nothing while Current is -1; such a call must not pass
  // for the first frame.
  const bool sceneFrame = Demo->Current >= 0;
  DisplayProc();
  if (!sceneFrame)
    return;
  if (!FirstFrameShown)
    RecordFirstFrame();
  else
    CountFrame();
  if (int(Samples.size()) >= Options.Samples)
    WriteReportAndEnd();
}

// The first idle pass starts the first scene.
void ProbeIdleProc() {
  IdleProc();
  if (!SceneStarted) {
    SceneStarted = true;
    MarkProbePhase("started");
  }
}

} // namespace

TProbeOptions ProbeOptionsFrom(int argc, char **argv) {
  char *end = nullptr;
  const long samples = argc == 3 ? std::strtol(argv[1], &end, 10) : -1;
  // The argc test must stay first: with another count end is still null and must not be
  // dereferenced. The end tests reject text without digits and trailing characters such as "10x".
  if (argc != 3 || end == argv[1] || *end != '\0' || samples < 0 || samples > 100000) {
    std::fprintf(stderr, "usage: %s SAMPLES REPORT_FILE\n", argv[0]);
    std::exit(2);
  }
  TProbeOptions options;
  options.Samples = int(samples);
  options.ReportPath = argv[2];
  return options;
}

void MarkProbePhase(const char *name) {
  Phases.push_back({name, RealTimeMicroseconds(), StatusKb("VmRSS"), StatusKb("VmHWM")});
}

void StartFrameProbe(const TProbeOptions &options) {
  Options = options;
  Renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
  // GLUT keeps one callback of each kind per window, so these replace the ones TDemo's constructor
  // registered.
  glutDisplayFunc(ProbeDisplayProc);
  glutIdleFunc(ProbeIdleProc);
}
