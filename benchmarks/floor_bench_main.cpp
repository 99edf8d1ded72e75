// The floor for the demo's figures: the same driver, window and GL set-up with a scene that loads
// no images and compiles no lists. Each frame it clears and draws one small lit, textured, blended
// triangle and one point, so that the renderer's set-up of those kinds of drawing, which the demo
// needs whatever its images and lists hold, counts on both sides. "floor-bench SAMPLES
// REPORT_FILE".
#include "demo.h"
#include "frame_probe.h"
#include "shutdown.h"

#include <GL/gl.h>

namespace {

constexpr GLsizei TextureSide = 2;
// RGBA texels, a little translucent, like the demo's glow and atmosphere images.
constexpr GLubyte Texels[TextureSide * TextureSide * 4] = {255, 255, 255, 200, 40,  80,  160, 200,
                                                           40,  80,  160, 200, 255, 255, 255, 200};
constexpr GLfloat TranslucentWhite[] = {1, 1, 1, 0.7f};
constexpr float Distance = 5;

struct TCorner {
  GLfloat S, T, X, Y;
};
constexpr TCorner Triangle[] = {{0, 0, -0.5f, -0.5f}, {1, 0, 0.5f, -0.5f}, {0.5f, 1, 0, 0.5f}};

void SetDrawingState() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

GLuint MakeTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TextureSide, TextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               Texels);
  return texture;
}

// Lit by light 0's default, which shines from the eye's side onto the triangle's front.
void DrawTriangle(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, TranslucentWhite);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  for (const TCorner &corner : Triangle) {
    glTexCoord2f(corner.S, corner.T);
    glVertex3f(corner.X, corner.Y, -Distance);
  }
  glEnd();
}

// As the demo's stars are drawn: unlit, untextured and opaque.
void DrawPoint() {
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_POINTS);
  glColor4f(1, 1, 1, 1);
  glVertex3f(1, 1, -Distance);
  glEnd();
  glEnable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
}

class TFloorScene : public TScene {
public:
  void Start() override {
    Running = true;
    Demo->Set3D(45.0);
    SetDrawingState();
    Texture = MakeTexture();
  }
  void Finish() override {}
  void Draw() override {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    DrawTriangle(Texture);
    DrawPoint();
  }

private:
  GLuint Texture = 0;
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
