// The demo's entry steps with the frame probe added: "earth-demo-bench SAMPLES REPORT_FILE".
#include "demo.h"
#include "frame_probe.h"
#include "shutdown.h"

#include "scene00.h"

int main(int argc, char **argv) {
  const TProbeOptions options = ProbeOptionsFrom(argc, argv);
  // GLUT sees the program name only; the probe's arguments are not its options.
  int glutArgc = 1;
  StartModule([&] { StartDriver(glutArgc, argv); }, StopDriver);
  MarkProbePhase("driver");
  StartModule(StartEarthScene, StopEarthScene);
  MarkProbePhase("scene");
  Demo->SetTitle("earth-demo-bench");
  Demo->AddScene(*Scene);
  StartFrameProbe(options);
  Demo->Run();
  Shutdown(0);
}
