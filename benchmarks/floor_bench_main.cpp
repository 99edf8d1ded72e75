// The floor for the demo's figures: the same driver, window and GL set-up with a scene that only
// clears each frame, so it loads no images and compiles no lists. "floor-bench SAMPLES
// REPORT_FILE".
#include "demo.h"
#include "frame_probe.h"
#include "shutdown.h"

#include <GL/gl.h>

namespace {

class TFloorScene : public TScene {
public:
  void Start() override {
    Running = true;
    Demo->Set3D(45.0);
  }
  void Finish() override {}
  void Draw() override { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
};

TFloorScene *FloorScene = nullptr;

void StartFloorScene() {
  FloorScene = new TFloorScene;
}
void StopFloorScene() {
  delete FloorScene;
}

} // namespace

int main(int argc, char **argv) {
  const TProbeOptions options = ProbeOptionsFrom(argc, argv);
  int glutArgc = 1;
  StartModule([&] { StartDriver(glutArgc, argv); }, StopDriver);
  MarkProbePhase("driver");
  StartModule(StartFloorScene, StopFloorScene);
  MarkProbePhase("scene");
  Demo->SetTitle("floor-bench");
  Demo->AddScene(*FloorScene);
  StartFrameProbe(options);
  Demo->Run();
  Shutdown(0);
}
