#pragma once

// Measures a running program from inside it. Once the driver exists, the probe takes over GLUT's
// display and idle callbacks: they still run the driver's DisplayProc and IdleProc, and around
// them the probe marks the first idle pass (the first scene has started) and the first frame a
// scene drew, counts the frames swapped in each second after a short warm-up, and after the
// requested number of one-second samples writes its report and ends the program through
// Shutdown(0).
//
// The report is plain text, one figure per line:
//   renderer TEXT              glGetString(GL_RENDERER)
//   window WIDTH HEIGHT        the window size GLUT reports at the end
//   phase NAME US RSS HWM      a start-up step done: CLOCK_REALTIME in microseconds, VmRSS and
//                              VmHWM in kB; the entry's own marks, then "started" and
//                              "first_frame" (once the X server has the first frame)
//   sample FPS RSS_KB          one per second: frames per second and the resident size at its end
//   peak_rss_kb N              VmHWM just before the shutdown path runs

struct TProbeOptions {
  // One-second frame-rate samples to take; 0 ends the program right after the first frame.
  int Samples = 0;
  const char *ReportPath = nullptr;
};

// Reads "SAMPLES REPORT_FILE" from the command line; prints the usage and exits with 2 otherwise.
TProbeOptions ProbeOptionsFrom(int argc, char **argv);

// Records that the start-up step name has just completed.
void MarkProbePhase(const char *name);

// Call after the driver module has started (the window and its GL context exist), before Run.
void StartFrameProbe(const TProbeOptions &options);
