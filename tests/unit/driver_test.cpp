/*
 * Checks the order in which the driver starts, draws, finishes and replaces its scenes, by
 * comparing a text log of calls with expected lines. The scenes write their own Start, Draw and
 * Finish into the log that also takes the GLUT calls, so one string shows both in order. A test
 * adds scenes, calls Run, then plays the part of the main loop by calling the callbacks itself.
 * Passes that end the process run in a death test's child, whose calls come back through a
 * TChildReport.
 */
#include "gl_recorder.h"
#include "test_support.h"

#include "demo.h"
#include "scene.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

enum class TRunning { Stays, LeftFalseByStart, ClearedByDraw };

// A scene that writes its calls into the recording layer's log, so that they appear in order
// with the driver's own GLUT calls.
class TLoggingScene : public TScene {
public:
  TLoggingScene(std::string name, TRunning running) : Name(std::move(name)), Behaviour(running) {}

  void Start() override {
    GlRecorder::Record(Name + ".Start");
    // ClearedByDraw starts out running like Stays, so that its stop comes from Draw and not from
    // Start.
    Running = Behaviour != TRunning::LeftFalseByStart;
  }
  void Finish() override { GlRecorder::Record(Name + ".Finish"); }
  void Draw() override {
    GlRecorder::Record(Name + ".Draw");
    if (Behaviour == TRunning::ClearedByDraw)
      Running = false;
  }

private:
  std::string Name;
  TRunning Behaviour;
};

class TSequencingTest : public TDriverTest {
protected:
  // The driver goes on using the scene by reference, and it runs the scenes in the order of the
  // Add calls.
  TLoggingScene &Add(const std::string &name, TRunning running = TRunning::Stays) {
    TLoggingScene &scene = Scenes.emplace_back(name, running);
    Driver->AddScene(scene);
    return scene;
  }

  // Run as the program entry calls it; the recorded glutMainLoop returns at once.
  void Run() {
    Driver->Run();
    // Drops the calls of the projection switch and the main loop, so that the first Pass shows
    // only its own.
    GlRecorder::TakeCalls();
  }

  std::string Pass() {
    IdleProc();
    return Text(GlRecorder::TakeCalls());
  }

  std::string Display() {
    DisplayProc();
    return Text(GlRecorder::TakeCalls());
  }

  // In a death test's child: notes the frame count as it stands when the process ends.
  static void RecordFrameCountAtExit() {
    // The lambda captures nothing, as atexit takes a plain function pointer, so it reaches the
    // driver through the global Demo. Exit handlers run in reverse order of registration; called
    // after Child.Arm, this one runs before any that Arm registered.
    std::atexit([] { GlRecorder::Record("FrameCount " + std::to_string(Demo->FrameCount)); });
  }

  // A deque, because emplace_back leaves references to its elements valid; a vector would move the
  // scenes as it grows, under the driver and the tests that refer to them.
  std::deque<TLoggingScene> Scenes;
  TChildReport Child;
};

using TSequencingDeathTest = TSequencingTest;

TEST_F(TRecordingTest, CreateOpensTheWindowBindsTheImageLibraryAndRegistersTheCallbacks) {
  TArguments arguments;
  TDemo demo(arguments.Count, arguments.Vector);

  // Closing the window is routed to the shutdown path too (CloseProc); no reshape callback yet.
  EXPECT_EQ(Text(GlRecorder::Calls()), DriverCreationCalls);
  EXPECT_STREQ(demo.Title, "Just a little demo =)");
  EXPECT_TRUE(demo.Scenes.empty());
  EXPECT_EQ(demo.Fov, 0);
  EXPECT_EQ(demo.Fps, 0);
}

TEST_F(TDriverTest, SetTitleKeepsThePointerAndShowsTheTextInUtf8) {
  static const char Cp1251Title[] =
      "\xC7\xE2\xB8\xE7\xE4\xEE\xF7\xEA\xE8, \xE2\xEE\xEA\xF0\xF3\xE3";
  Driver->SetTitle(Cp1251Title);

  // On two char pointers EXPECT_EQ compares addresses, not text, so a driver that copied the title
  // would fail here.
  EXPECT_EQ(Driver->Title, Cp1251Title);
  const std::vector<std::string> calls = GlRecorder::Calls();
  const std::vector<std::string> properties = OnlyCalls(calls, "XChangeProperty");
  for (const char *name : {"WM_NAME", "_NET_WM_NAME"}) {
    const std::string expected = std::string("XChangeProperty(") + name +
                                 ", UTF8_STRING, 8, PropModeReplace, \"Звёздочки, вокруг\")";
    EXPECT_NE(std::find(properties.begin(), properties.end(), expected), properties.end())
        << expected << " missing in\n"
        << Text(calls);
  }
  ASSERT_FALSE(calls.empty());
  // Xlib buffers its requests, so the flush has to follow the property changes for them to reach
  // the server promptly.
  EXPECT_EQ(calls.back(), "XFlush()");
}

TEST_F(TSequencingTest, RunSelectsTheOrthographicModeAtOnceAndThenEntersTheLoop) {
  // Unusual starting values, so that the checks at the end show that Run resets both.
  Driver->Current = 3;
  Driver->FrameCount = 12;
  Driver->Run();

  EXPECT_EQ(Text(WithoutCalls(GlRecorder::Calls(), "glutGet")), R"log(glutReshapeFunc(Reshape2D)
glViewport(0, 0, 1600, 900)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
gluOrtho2D(-2, 2, -1.5, 1.5)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity()
glutMainLoop())log");
  // -1 means no scene yet; the first idle pass moves on from it to index 0.
  EXPECT_EQ(Driver->Current, -1);
  EXPECT_EQ(Driver->FrameCount, 0);
}

TEST_F(TSequencingDeathTest, AnEmptyListEndsTheProgramAtTheFirstIdlePass) {
  Run();
  EXPECT_EXIT(
      {
        Child.Arm();
        RecordFrameCountAtExit();
        IdleProc();
      },
      testing::ExitedWithCode(0), "");
  // The ending pass neither counts a frame nor asks for a redisplay.
  EXPECT_EQ(Text(Child.Calls()), "FrameCount 0");
}

TEST_F(TSequencingTest, ARunningSceneStaysCurrentAndEveryPassCountsAFrame) {
  Add("A");
  Run();

  EXPECT_EQ(Pass(), "A.Start\nglutPostRedisplay()");
  EXPECT_EQ(Pass(), "glutPostRedisplay()");
  EXPECT_EQ(Pass(), "glutPostRedisplay()");
  EXPECT_EQ(Display(), "A.Draw\nglFinish()\nglutSwapBuffers()");
  EXPECT_EQ(Driver->Current, 0);
  // Three passes make three frames although Draw ran once: the idle callback counts, not the
  // display callback.
  EXPECT_EQ(Driver->FrameCount, 3);
  EXPECT_EQ(Driver->Fps, 0);
}

TEST_F(TSequencingTest, TheTimerTakesTheFrameCountAsFpsAndRearmsItself) {
  Add("A");
  Run();
  Pass();
  Pass();
  Pass();

  FpsTimerProc(-1);
  EXPECT_EQ(Text(GlRecorder::TakeCalls()), "glutTimerFunc(1000, FpsTimerProc, -1)");
  EXPECT_EQ(Driver->Fps, 3);
  EXPECT_EQ(Driver->FrameCount, 0);

  // One pass after the reset gives 1, so Fps is the count since the last timer call and not a
  // running total.
  Pass();
  FpsTimerProc(-1);
  EXPECT_EQ(Driver->Fps, 1);
  EXPECT_EQ(Driver->FrameCount, 0);
}

TEST_F(TSequencingTest, AFinishedSceneIsFollowedByTheNextBeforeTheRedisplay) {
  TLoggingScene &first = Add("A");
  Add("B");
  Add("C");
  Run();

  EXPECT_EQ(Pass(), "A.Start\nglutPostRedisplay()");
  first.Running = false;
  EXPECT_EQ(Pass(), "A.Finish\nB.Start\nglutPostRedisplay()");
  EXPECT_EQ(Pass(), "glutPostRedisplay()");
  EXPECT_EQ(Display(), "B.Draw\nglFinish()\nglutSwapBuffers()");
  EXPECT_EQ(Driver->Current, 1);
  EXPECT_EQ(Driver->FrameCount, 3);
}

// The pass that starts the first scene also looks at its Running flag, so a scene left stopped is
// passed over before anything is drawn.
TEST_F(TSequencingTest, AFirstSceneThatStaysStoppedIsFinishedInTheSamePassAndNeverDrawn) {
  Add("A", TRunning::LeftFalseByStart);
  Add("B");
  Run();

  EXPECT_EQ(Pass(), "A.Start\nA.Finish\nB.Start\nglutPostRedisplay()");
  EXPECT_EQ(Display(), "B.Draw\nglFinish()\nglutSwapBuffers()");
  EXPECT_EQ(Pass(), "glutPostRedisplay()");
}

// Here the pass that starts B has already read the flag, for A. B's own flag is first read one
// pass later, so B is drawn once although it never ran.
TEST_F(TSequencingTest, ALaterSceneThatStaysStoppedIsFinishedAtTheFollowingPass) {
  TLoggingScene &first = Add("A");
  Add("B", TRunning::LeftFalseByStart);
  Add("C");
  Run();

  Pass();
  first.Running = false;
  EXPECT_EQ(Pass(), "A.Finish\nB.Start\nglutPostRedisplay()");
  EXPECT_EQ(Display(), "B.Draw\nglFinish()\nglutSwapBuffers()");
  EXPECT_EQ(Pass(), "B.Finish\nC.Start\nglutPostRedisplay()");
  EXPECT_EQ(Driver->Current, 2);
}

TEST_F(TSequencingTest, ASceneThatStopsInDrawIsFinishedAtTheNextPass) {
  Add("A", TRunning::ClearedByDraw);
  Add("B");
  Run();

  EXPECT_EQ(Pass(), "A.Start\nglutPostRedisplay()");
  EXPECT_EQ(Display(), "A.Draw\nglFinish()\nglutSwapBuffers()");
  EXPECT_EQ(Pass(), "A.Finish\nB.Start\nglutPostRedisplay()");
}

TEST_F(TSequencingDeathTest, TheLastSceneStoppingEndsTheProgramWithoutARedisplay) {
  Add("A");
  Add("B", TRunning::ClearedByDraw);
  TLoggingScene &first = Scenes.front();
  Run();
  Pass();
  first.Running = false;
  Pass();
  Display();

  EXPECT_EXIT(
      {
        Child.Arm();
        RecordFrameCountAtExit();
        IdleProc();
      },
      testing::ExitedWithCode(0), "");
  // The 2 comes from the two earlier passes; the ending pass adds none.
  EXPECT_EQ(Text(Child.Calls()), "B.Finish\nFrameCount 2");
}

TEST_F(TSequencingDeathTest, EscEndsTheProgramWithoutFinishingTheScene) {
  Add("A");
  Run();
  Pass();

  EXPECT_EXIT(
      {
        Child.Arm();
        KeyboardProc(27, 100, 100);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Text(Child.Calls()), "");
}

TEST_F(TSequencingTest, KeysOtherThanEscChangeNothing) {
  Add("A");
  Run();
  Pass();

  // 0x1a and 0x1c are the neighbours of Esc, 0x1b, and 0xff is the top of the range.
  for (unsigned char key : {'q', 'x', ' ', '\r', '\0', '\x1a', '\x1c', '\xff'}) {
    KeyboardProc(key, 10, 20);
    EXPECT_EQ(Text(GlRecorder::TakeCalls()), "") << "key " << int(key);
  }
  EXPECT_EQ(Driver->Current, 0);
  EXPECT_EQ(Driver->FrameCount, 1);
  EXPECT_TRUE(Scenes.front().Running);
}

// The window's own black background shows until the first scene draws.
TEST_F(TSequencingTest, ADisplayBeforeTheFirstPassDrawsAndSwapsNothing) {
  Add("A");
  Run();

  EXPECT_EQ(Display(), "");
  EXPECT_EQ(Pass(), "A.Start\nglutPostRedisplay()");
  EXPECT_EQ(Display(), "A.Draw\nglFinish()\nglutSwapBuffers()");
}

} // namespace
