#include "gl_recorder.h"
#include "test_support.h"

#include "demo.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The size the window reports is fetched from GLUT; in which order Set2D and Set3D fetch width and
// height is not fixed, so these comparisons leave the glutGet calls out.
std::string CallsWithoutSizeQueries() {
  return Text(WithoutCalls(GlRecorder::TakeCalls(), "glutGet"));
}

std::string OrthographicCalls(int width, int height) {
  return "glViewport(0, 0, " + std::to_string(width) + ", " + std::to_string(height) + ")\n" +
         R"log(glMatrixMode(GL_PROJECTION)
glLoadIdentity()
gluOrtho2D(-2, 2, -1.5, 1.5)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity())log";
}

using TProjectionTest = TDriverTest;

TEST_F(TProjectionTest, Set3DSelectsThePerspectiveAtOnceWithTheWindowsAspect) {
  GlRecorder::SetWindowSize(1600, 900);
  Driver->Set3D(45);

  EXPECT_EQ(CallsWithoutSizeQueries(), R"log(glutReshapeFunc(Reshape3D)
glViewport(0, 0, 1600, 900)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
gluPerspective(45, 1.77778, 0.1, 100)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity())log");
  EXPECT_DOUBLE_EQ(GlRecorder::LastPerspective().Aspect, 16.0 / 9.0);
  EXPECT_EQ(Driver->Fov, 45);
}

TEST_F(TProjectionTest, Reshape3DTakesTheFovOfSet3DAndTheAspectFromGlutNotFromItsArguments) {
  Driver->Set3D(60);
  GlRecorder::TakeCalls();
  GlRecorder::SetWindowSize(1280, 1024);
  Reshape3D(800, 600);

  EXPECT_EQ(CallsWithoutSizeQueries(), R"log(glViewport(0, 0, 800, 600)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
gluPerspective(60, 1.25, 0.1, 100)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity())log");
}

TEST_F(TProjectionTest, Set2DSelectsTheOrthographicBoxAtOnce) {
  GlRecorder::SetWindowSize(1024, 768);
  Driver->Set2D();

  EXPECT_EQ(CallsWithoutSizeQueries(),
            "glutReshapeFunc(Reshape2D)\n" + OrthographicCalls(1024, 768));
}

TEST_F(TProjectionTest, Reshape2DSetsTheSameBoxForEveryWindowShape) {
  const std::pair<int, int> shapes[] = {{1600, 900}, {640, 480}, {300, 1200}, {1, 1}, {0, 0}};
  for (const auto &[width, height] : shapes) {
    Reshape2D(width, height);
    EXPECT_EQ(CallsWithoutSizeQueries(), OrthographicCalls(width, height))
        << width << " x " << height;
  }
}

// A side of 0 pixels is taken as 1, so the aspect stays finite and follows the other side.
TEST_F(TProjectionTest, AWindowSideOfZeroIsTakenAsOnePixel) {
  const struct {
    int Width, Height;
    double Aspect;
  } sizes[] = {{800, 0, 800}, {0, 600, 1.0 / 600}, {0, 0, 1}};
  for (const auto &size : sizes) {
    GlRecorder::SetWindowSize(size.Width, size.Height);
    Driver->Set3D(45);
    EXPECT_DOUBLE_EQ(GlRecorder::LastPerspective().Aspect, size.Aspect)
        << size.Width << " x " << size.Height;
  }
}

// The field of view across the narrower side: vertical in a window at least as wide as tall, as
// gluPerspective takes it, and horizontal in a window taller than wide, so that the Earth fits.
TEST_F(TProjectionTest, ThePortraitWindowKeepsTheHorizontalFieldOfViewOfASquareOne) {
  const struct {
    int Width, Height;
  } sizes[] = {{1600, 900}, {1000, 1000}, {390, 844}, {900, 1600}, {1, 1000}};
  for (const auto &size : sizes) {
    GlRecorder::SetWindowSize(size.Width, size.Height);
    Driver->Set3D(45);
    const GlRecorder::TPerspective perspective = GlRecorder::LastPerspective();
    const double horizontal =
        2 * std::atan(std::tan(perspective.FieldOfView / 2 * Pi / 180) * perspective.Aspect) * 180 /
        Pi;
    const double across = size.Width < size.Height ? horizontal : perspective.FieldOfView;
    EXPECT_NEAR(across, 45, 1e-9) << size.Width << " x " << size.Height;
    EXPECT_GE(perspective.FieldOfView, 45) << size.Width << " x " << size.Height;
    EXPECT_LT(perspective.FieldOfView, 180) << size.Width << " x " << size.Height;
  }
}

} // namespace
