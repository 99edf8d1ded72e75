/*
 * Feeds made-up events to MouseProc and MotionProc and checks what they leave in the global Scene
 * and the global Glare. A test writes a known state with SetFields, sends its events and reads the
 * state back with Fields. MouseX doubles as the drag mark: at -1 motions are ignored until a left
 * press stores a position. The table ViewCases, run through TViewTest, covers angles, sun distance
 * and glare, while the plain tests cover how a drag starts, stops and goes on.
 */
#include "gl_recorder.h"
#include "test_support.h"

#include "mouse_input.h"
#include "scene00.h"

#include <GL/freeglut.h>

#include <optional>

namespace {

// The callbacks act on the global Scene; here it is a scene made through the recording layer.
class TMouseTest : public TRecordingTest {
protected:
  void SetUp() override {
    TRecordingTest::SetUp();
    Images.emplace();
    Object = std::make_unique<TScene00>();
    Scene = Object.get();
    // Glare is a global that outlives the fixture, so it is reset both here and in TearDown to
    // keep one test's value out of the next.
    Glare = 0;
    // Drops what set-up recorded, so that a test expecting an empty log sees only the calls of the
    // callbacks.
    GlRecorder::TakeCalls();
  }
  void TearDown() override {
    // Object lives until the fixture is destroyed, after TearDown, so clearing the global here
    // keeps it from pointing to a dead scene.
    Scene = nullptr;
    Glare = 0;
  }

  // Optional, so that it is made in SetUp after the base class's own set-up. Declared before
  // Object, it is also destroyed after the scene.
  std::optional<TImageDirectory> Images;
  std::unique_ptr<TScene00> Object;
};

// The fields the callbacks work on, with the global Glare.
struct TFields {
  double Yaw, Pitch, SunDistance, Glare;
  int MouseX, MouseY;
  // Exact comparison of doubles, meant for fields that must stay untouched; computed angles and
  // glare are compared with a tolerance instead.
  bool operator==(const TFields &other) const {
    return Yaw == other.Yaw && Pitch == other.Pitch && SunDistance == other.SunDistance &&
           Glare == other.Glare && MouseX == other.MouseX && MouseY == other.MouseY;
  }
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this operator.
std::ostream &operator<<(std::ostream &out, const TFields &fields) {
  return out << "Yaw " << fields.Yaw << ", Pitch " << fields.Pitch << ", SunDistance "
             << fields.SunDistance << ", Glare " << fields.Glare << ", Mouse (" << fields.MouseX
             << ", " << fields.MouseY << ")";
}

TFields Fields() {
  return {Scene->Yaw, Scene->Pitch, Scene->SunDistance, Glare, Scene->MouseX, Scene->MouseY};
}

void SetFields(const TFields &fields) {
  Scene->Yaw = fields.Yaw;
  Scene->Pitch = fields.Pitch;
  Scene->SunDistance = fields.SunDistance;
  Glare = fields.Glare;
  Scene->MouseX = fields.MouseX;
  Scene->MouseY = fields.MouseY;
}

struct TMotion {
  int X, Y;
};

struct TViewCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters and
  // digits.
  const char *Name;
  int Width, Height;
  TFields Before;
  // Sent in order, each step measured from the one before. X going 100, 150, 200 in a width of
  // 1000 gives 10 + 10 = 20 degrees; measuring both from 100 would give 10 + 20 = 30.
  std::vector<TMotion> Motions;
  // The glare expected strictly between distances 10 and 30 climbs to 0.1 at 15 and then falls by
  // 1/150 per degree: 12.5 gives 0.1 * 2.5 / 5 = 0.05, and 27 gives 0.1 - 12 / 150 = 0.02. At 10,
  // at 30 and beyond them the former value is kept.
  TFields After;
};

// Fields as {Yaw, Pitch, SunDistance, Glare, MouseX, MouseY}. In a 1000-pixel side, 5 pixels turn
// the view by 1 degree. SunDistance is how far (Yaw, Pitch), as plane coordinates, lies from the
// view (90, 0) that puts the sun straight behind the Earth. A glare of 0.03 before the event tells
// "left unchanged" from "set to 0".
// clang-format off
const TViewCase ViewCases[] = {
    {"FirstStepFromTheStartingView", 1000, 800,
     {-30, 15, 0, 0, 300, 200}, {{310, 200}},
     {-28, 15, 118.94956914591998 /* sqrt(118^2 + 15^2) */, 0, 310, 200}},
    {"WidthScalesXAndHeightScalesY", 1000, 500,
     {0, 0, 0, 0, 100, 100}, {{150, 150}},
     {10, 20, 82.46211251235322 /* sqrt(80^2 + 20^2) */, 0, 150, 150}},
    {"EachStepStartsFromTheLastPosition", 1000, 1000,
     {0, 0, 0, 0, 100, 100}, {{150, 100}, {200, 100}},
     {20, 0, 70, 0, 200, 100}},
    {"YawPastPlus180JumpsToMinus180", 1000, 1000,
     {170, 0, 0, 0, 500, 500}, {{600, 500}},
     {-180, 0, 270, 0, 600, 500}},
    {"PitchPastMinus180JumpsToPlus180", 1000, 1000,
     {0, -175, 0, 0, 500, 500}, {{500, 450}},
     {0, 180, 201.24611797498108 /* sqrt(90^2 + 180^2) */, 0, 500, 450}},
    {"ExactlyPlusMinus180StayAsTheyAre", 1000, 1000,
     {180, -180, 0, 0, 500, 500}, {{500, 500}},
     {180, -180, 201.24611797498108 /* sqrt(90^2 + 180^2) */, 0, 500, 500}},
    {"AtDistance10TheGlareStays", 1000, 1000,
     {100, 0, 0, 0.03, 500, 500}, {{500, 500}},
     {100, 0, 10, 0.03, 500, 500}},
    {"AtDistance12Point5TheGlareIsHalfway", 1000, 1000,
     {102.5, 0, 0, 0.03, 500, 500}, {{500, 500}},
     {102.5, 0, 12.5, 0.05, 500, 500}},
    {"AtDistance15TheGlareIsFull", 1000, 1000,
     {90, 15, 0, 0.03, 500, 500}, {{500, 500}},
     {90, 15, 15, 0.1, 500, 500}},
    {"AtDistance20TheGlareIsOneFifteenth", 1000, 1000,
     {70, 0, 0, 0.03, 500, 500}, {{500, 500}},
     {70, 0, 20, 1.0 / 15, 500, 500}},
    {"AtDistance27TheGlareIsSmall", 1000, 1000,
     {90, -27, 0, 0.03, 500, 500}, {{500, 500}},
     {90, -27, 27, 0.02, 500, 500}},
    {"AtDistance30TheGlareStays", 1000, 1000,
     {120, 0, 0, 0.03, 500, 500}, {{500, 500}},
     {120, 0, 30, 0.03, 500, 500}},
    {"GlareSetInTheBandStaysWhenLeavingItInwards", 1000, 1000,
     {104, 0, 0, 0, 500, 500}, {{500, 500}, {470, 500}},
     {98, 0, 8, 0.08, 470, 500}},
    {"GlareSetInTheBandStaysWhenLeavingItOutwards", 1000, 1000,
     {90, 29, 0, 0, 500, 500}, {{500, 500}, {500, 510}},
     {90, 31, 31, 0.1 - 14.0 / 150, 500, 510}},
    {"TheUpsideDownSunViewIsFarInPlaneCoordinates", 1000, 1000,
     {-90, 180, 0, 0.04, 500, 500}, {{500, 500}},
     {-90, 180, 254.55844122715712 /* sqrt(180^2 + 180^2) */, 0.04, 500, 500}},
    {"AZeroPixelWideWindowTurnsOnlyThePitch", 0, 1000,
     {10, 20, 0, 0.03, 500, 500}, {{600, 650}},
     {10, 50, 94.33981132056604 /* sqrt(80^2 + 50^2) */, 0.03, 600, 650}},
    {"AZeroPixelHighWindowTurnsOnlyTheYaw", 1000, 0,
     {10, 20, 0, 0.03, 500, 500}, {{600, 650}},
     {30, 20, 63.245553203367585 /* sqrt(60^2 + 20^2) */, 0.03, 600, 650}},
    {"AZeroSizedWindowTurnsNothing", 0, 0,
     {10, 20, 0, 0.03, 500, 500}, {{600, 650}},
     {10, 20, 82.46211251235322 /* sqrt(80^2 + 20^2) */, 0.03, 600, 650}},
};
// clang-format on

// Shown by name when a case fails.
void PrintTo(const TViewCase &view, std::ostream *out) {
  *out << view.Name;
}

class TViewTest : public TMouseTest, public testing::WithParamInterface<TViewCase> {};

TEST_P(TViewTest, MotionTurnsTheViewAndSetsTheGlare) {
  const TViewCase &view = GetParam();
  GlRecorder::SetWindowSize(view.Width, view.Height);
  SetFields(view.Before);
  for (const TMotion &motion : view.Motions)
    MotionProc(motion.X, motion.Y);

  const TFields after = Fields();
  EXPECT_EQ(after.MouseX, view.After.MouseX);
  EXPECT_EQ(after.MouseY, view.After.MouseY);
  EXPECT_NEAR(after.Yaw, view.After.Yaw, 1e-9);
  EXPECT_NEAR(after.Pitch, view.After.Pitch, 1e-9);
  EXPECT_NEAR(after.SunDistance, view.After.SunDistance, 1e-9);
  // A tighter tolerance than for the angles, as the glare is at most 0.1 in these cases.
  EXPECT_NEAR(after.Glare, view.After.Glare, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(ViewCases, TViewTest, testing::ValuesIn(ViewCases),
                         [](const testing::TestParamInfo<TViewCase> &info) {
                           return std::string(info.param.Name);
                         });

// MouseX is not -1, so a drag is under way, and the six values all differ, so that a mix-up of
// fields would show.
const TFields DuringADrag = {12, 34, 56, 0.05, 70, 80};

TEST_F(TMouseTest, ButtonsOtherThanTheLeftChangeNothing) {
  SetFields(DuringADrag);
  // freeglut reports the mouse wheel as buttons 3 and 4.
  for (int button : {GLUT_RIGHT_BUTTON, GLUT_MIDDLE_BUTTON, 3, 4})
    for (int state : {GLUT_DOWN, GLUT_UP}) {
      MouseProc(button, state, 300, 200);
      EXPECT_EQ(Fields(), DuringADrag) << "button " << button << ", state " << state;
    }
}

TEST_F(TMouseTest, ALeftPressStoresThePositionAndTheReleaseEndsTheDrag) {
  SetFields(DuringADrag);
  MouseProc(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200);
  EXPECT_EQ(Fields(), (TFields{12, 34, 56, 0.05, 300, 200}));

  MouseProc(GLUT_LEFT_BUTTON, GLUT_UP, 310, 220);
  // The release stores the mark -1 in both coordinates, not its own position (310, 220), and
  // leaves view and glare alone.
  EXPECT_EQ(Fields(), (TFields{12, 34, 56, 0.05, -1, -1}));
  EXPECT_EQ(Text(GlRecorder::Calls()), "");
}

TEST_F(TMouseTest, MotionWithoutADragChangesNothingAndAsksNothing) {
  // MouseY holds an ordinary position, which shows that MouseX alone decides whether a drag is
  // under way.
  const TFields idle = {12, 34, 56, 0.05, -1, 200};
  SetFields(idle);
  MotionProc(400, 300);

  EXPECT_EQ(Fields(), idle);
  EXPECT_EQ(Text(GlRecorder::Calls()), "");
}

TEST_F(TMouseTest, AMotionReportingXMinusOneStopsTheDragUntilTheNextPress) {
  GlRecorder::SetWindowSize(1000, 1000);
  SetFields({0, 0, 0, 0, 300, 200});
  // The reported -1 is stored like any other position and so equals the mark for no drag. The step
  // itself still counts, which is why the later checks compare with the state read after it.
  MotionProc(-1, 250);
  const TFields stopped = Fields();
  EXPECT_EQ(stopped.MouseX, -1);
  EXPECT_EQ(stopped.MouseY, 250);

  MotionProc(400, 300);
  EXPECT_EQ(Fields(), stopped);

  MouseProc(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 300);
  MotionProc(410, 300);
  // The press at 400 is the new starting point, so the 10 pixels to 410 add 2 degrees to the Yaw
  // left by the stopped drag.
  EXPECT_NEAR(Scene->Yaw, stopped.Yaw + 2, 1e-9);
}

TEST_F(TMouseTest, AMotionReportingYMinusOneKeepsTheDrag) {
  GlRecorder::SetWindowSize(1000, 1000);
  SetFields({0, 0, 0, 0, 300, 200});
  MotionProc(310, -1);
  EXPECT_EQ(Scene->MouseX, 310);
  EXPECT_EQ(Scene->MouseY, -1);

  // Read after the step to -1, so that the next check covers the second step alone: from -1 to 49
  // is 50 pixels, or 10 degrees. Yaw has then moved 20 pixels in all, from 300 to 320, or 4
  // degrees.
  const double pitch = Scene->Pitch;
  MotionProc(320, 49);
  EXPECT_NEAR(Scene->Yaw, 4, 1e-9);
  EXPECT_NEAR(Scene->Pitch, pitch + 10, 1e-9);
}

} // namespace
