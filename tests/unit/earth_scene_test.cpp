/*
 * Checks the Earth scene through the GL calls it makes: the images it loads, the state and display
 * lists that Start sets up, the calls of one Draw, and what Finish and destruction delete.
 * Building the scene loads the textures, Start compiles the lists, and Draw replays them, so the
 * tests follow that order. Glare, the star generator and the recorder's log are shared by the
 * whole process; the fixture puts Glare back to 0 around each test. Image failures and Esc end the
 * process, so they run in a death test's child.
 */
#include "gl_recorder.h"
#include "test_support.h"

#include "demo.h"
#include "image_check.h"
#include "scene00.h"
#include "shutdown.h"
#include "star_field.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

// Start's expected log below writes this count out as text, so the two must change together.
constexpr int ExpectedStars = 50001;

// The scene with its image files in place and a driver for Start to switch the projection of.
class TEarthSceneTest : public TDriverTest {
protected:
  // The image directory is made after the base set-up and removed before the base tear-down. Glare
  // is a global, so a value left by one test would otherwise reach the next.
  void SetUp() override {
    TDriverTest::SetUp();
    Images.emplace();
    Glare = 0;
  }
  void TearDown() override {
    Glare = 0;
    Images.reset();
    TDriverTest::TearDown();
  }

  // Drops the log of the image loads, so that a test sees only what the scene does after
  // construction.
  std::unique_ptr<TScene00> MakeScene() {
    auto scene = std::make_unique<TScene00>();
    GlRecorder::TakeCalls();
    return scene;
  }

  // Optional, so that SetUp and TearDown decide when the directory exists, not the fixture's
  // constructor and destructor, which run outside them.
  std::optional<TImageDirectory> Images;
  TChildReport Child;
};

using TEarthSceneDeathTest = TEarthSceneTest;

// Has to match, quotes included, the line that the recorder writes for a load.
std::string LoadCall(const char *path) {
  return std::string("ilutGLLoadImage(\"") + path + "\")";
}

// The first count loads in the order of SceneImages; count must not exceed the number of its
// entries.
std::vector<std::string> LoadCalls(size_t count) {
  std::vector<std::string> calls;
  for (size_t i = 0; i < count; ++i)
    calls.push_back(LoadCall(SceneImages[i].Path));
  return calls;
}

// The star list holds one glColor4f and one glVertex3f per star; the run of these pairs after
// glBegin(GL_POINTS) is shown as one line with their count.
std::vector<std::string> WithStarPairsCounted(const std::vector<std::string> &calls) {
  std::vector<std::string> result;
  for (size_t i = 0; i < calls.size(); ++i) {
    result.push_back(calls[i]);
    if (calls[i] != "glBegin(GL_POINTS)")
      continue;
    size_t pairs = 0;
    // rfind with position 0 tests for a prefix. Both lines of a pair must be there before it
    // counts, so a colour without its vertex stays in the result and shows up in the comparison.
    while (i + 2 < calls.size() && calls[i + 1].rfind("glColor4f(", 0) == 0 &&
           calls[i + 2].rfind("glVertex3f(", 0) == 0) {
      ++pairs;
      // Leaves i on the last line of the pair, and the loop's own ++i goes on from there. With
      // glBegin at index 10 and two pairs, i ends at 14 and the glEnd at 15 is copied next.
      i += 2;
    }
    result.push_back(std::to_string(pairs) + " glColor4f + glVertex3f pairs");
  }
  return result;
}

// The pairs of the star list, each joined into one line.
std::vector<std::string> StarPairs(const std::vector<std::string> &calls) {
  std::vector<std::string> pairs;
  // Written as i + 1 < size() because size() - 1 would wrap round to a huge number for an empty
  // log. In Start's log only the stars have a colour directly before a vertex, as the sun's colour
  // is followed by glBindTexture; Draw's overlay would match too, so its log does not belong here.
  for (size_t i = 0; i + 1 < calls.size(); ++i)
    if (calls[i].rfind("glColor4f(", 0) == 0 && calls[i + 1].rfind("glVertex3f(", 0) == 0)
      pairs.push_back(calls[i] + " " + calls[i + 1]);
  return pairs;
}

// Each value is narrowed to float first, as it is on its way through the GL functions, and printed
// with %g like the recorder's numbers. Formatting the double directly could round to another last
// digit.
std::string StarPairText(const TStar &star) {
  char text[200];
  std::snprintf(text, sizeof text, "glColor4f(%g, %g, %g, 1) glVertex3f(%g, %g, %g)",
                double(float(star.Red)), double(float(star.Green)), double(float(star.Blue)),
                double(float(star.X)), double(float(star.Y)), double(float(star.Z)));
  return text;
}

// A check of the fixture itself: if its images did not pass the guard, the loading tests would
// fail for a reason that has nothing to do with the scene. The limit of 2048 is the recorder's
// default texture size.
TEST_F(TEarthSceneTest, TheTinyImageFilesPassTheFileGuard) {
  for (const TImageFile &image : SceneImages)
    EXPECT_TRUE(ImageFileLooksLoadable(image.Path, 2048)) << image.Path;
}

TEST_F(TEarthSceneTest, ConstructionLoadsTheFiveImagesInOrderAndNothingElse) {
  TScene00 scene;

  EXPECT_EQ(Text(OnlyCalls(GlRecorder::Calls(), "ilutGLLoadImage")), Text(LoadCalls(5)));
  // The texture size query is filtered out and not counted, so the scene may ask it once or once
  // per image.
  EXPECT_EQ(Text(WithoutCalls(WithoutCalls(GlRecorder::Calls(), "ilutGLLoadImage"),
                              "glGetIntegerv(GL_MAX_TEXTURE_SIZE)")),
            "");
  const GLuint textures[] = {scene.TexAtmosphere, scene.TexEarth, scene.TexSun, scene.TexShine,
                             scene.TexSky};
  // The fields are listed in the order of SceneImages, and each path has a name of its own, so two
  // swapped textures would show.
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(textures[i], SceneImages[i].Name) << SceneImages[i].Path;
  EXPECT_FALSE(scene.Running);
}

// The packaging ships the images that data/images.txt lists; the scene must load exactly these.
TEST_F(TEarthSceneTest, TheSceneLoadsTheImagesThatThePackagingShipsInTheListsOrder) {
  std::ifstream list(IMAGE_LIST);
  // Without this stop, a list that cannot be opened would read as a list of no images.
  ASSERT_TRUE(list) << IMAGE_LIST;
  std::vector<std::string> listed;
  for (std::string name; std::getline(list, name);)
    listed.push_back(LoadCall(("data/" + name).c_str()));

  TScene00 scene;

  EXPECT_EQ(Text(OnlyCalls(GlRecorder::Calls(), "ilutGLLoadImage")), Text(listed));
}

TEST_F(TEarthSceneDeathTest, TheFirstImageThatFailsIsNamedOnStandardOutputAndEndsWithOne) {
  for (size_t failing = 0; failing < 5; ++failing) {
    const char *path = SceneImages[failing].Path;
    // A name of 0 is how the loader reports failure, so the file can stay in place.
    GlRecorder::SetImageName(path, 0);
    EXPECT_EXIT(
        {
          Child.Arm();
          TScene00 scene;
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(Child.StandardOutputAtExit(), std::string("Error loading image: ") + path + "\n");
    const std::vector<std::string> calls = Child.Calls();
    // The failing image is asked for and none after it: with failing at 2, three loads appear.
    EXPECT_EQ(Text(OnlyCalls(calls, "ilutGLLoadImage")), Text(LoadCalls(failing + 1))) << path;
    EXPECT_EQ(Text(OnlyCalls(calls, "glDeleteTextures")), "") << path;
    // The setting lives in the parent and would last into the next round; putting the name back
    // keeps it to one failing image at a time.
    GlRecorder::SetImageName(path, SceneImages[failing].Name);
  }
}

TEST_F(TEarthSceneDeathTest, OfSeveralMissingFilesOnlyTheFirstIsNamed) {
  // Taken away in the opposite order to the loads, so that the message can only follow the load
  // order.
  Images->Remove("data/shine.png");
  Images->Remove("data/earth.jpg");
  EXPECT_EXIT(
      {
        Child.Arm();
        TScene00 scene;
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Child.StandardOutputAtExit(), "Error loading image: data/earth.jpg\n");
  const std::string loads = Text(OnlyCalls(Child.Calls(), "ilutGLLoadImage"));
  // Only the load before the missing file is required and those after it ruled out; whether the
  // loader is asked for earth.jpg itself is left open.
  EXPECT_NE(loads.find(LoadCall("data/atmosphere.png")), std::string::npos) << loads;
  for (size_t later = 2; later < 5; ++later)
    EXPECT_EQ(loads.find(LoadCall(SceneImages[later].Path)), std::string::npos) << loads;
}

TEST_F(TEarthSceneTest, DestructionDeletesTheFiveTexturesInFieldOrder) {
  // Held as the base type, so the test also shows that deleting through TScene reaches the scene's
  // own destructor.
  std::unique_ptr<TScene> scene = MakeScene();
  scene.reset();

  EXPECT_EQ(Text(GlRecorder::Calls()), R"log(glDeleteTextures(1, {31})
glDeleteTextures(1, {32})
glDeleteTextures(1, {33})
glDeleteTextures(1, {34})
glDeleteTextures(1, {35}))log");
}

TEST_F(TEarthSceneTest, StartSetsTheStateCompilesTheSixListsAndRegistersTheMouse) {
  std::unique_ptr<TScene00> scene = MakeScene();
  scene->Start();

  // The size queries of Set3D are left out: which of width and height it asks first is not fixed.
  EXPECT_EQ(Text(WithStarPairsCounted(WithoutCalls(GlRecorder::Calls(), "glutGet"))),
            R"log(glutReshapeFunc(Reshape3D)
glViewport(0, 0, 1600, 900)
glMatrixMode(GL_PROJECTION)
glLoadIdentity()
gluPerspective(45, 1.77778, 0.1, 100)
glMatrixMode(GL_MODELVIEW)
glLoadIdentity()
glEnable(GL_TEXTURE_2D)
glShadeModel(GL_SMOOTH)
glClearColor(0, 0, 0, 1)
glClearDepth(1)
glEnable(GL_DEPTH_TEST)
glDepthFunc(GL_LEQUAL)
glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)
glEnable(GL_CULL_FACE)
glEnable(GL_LIGHT0)
glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448)
glEnable(GL_BLEND)
glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
glMaterialfv(GL_FRONT, GL_AMBIENT, {0, 0, 0, 1})
gluNewQuadric() -> q1
gluQuadricTexture(q1, GL_TRUE)
gluQuadricOrientation(q1, GLU_OUTSIDE)
glEnable(GL_BLEND)
glEnable(GL_LIGHTING)
glEnable(GL_TEXTURE_2D)
glNewList(1, GL_COMPILE)
glMaterialfv(GL_FRONT, GL_DIFFUSE, {0.07, 0.09, 0.98, 0.7})
glBindTexture(GL_TEXTURE_2D, 31)
gluSphere(q1, 1.01, 64, 64)
glEndList()
glNewList(2, GL_COMPILE)
glMaterialfv(GL_FRONT, GL_DIFFUSE, {1, 1, 1, 1})
glBindTexture(GL_TEXTURE_2D, 32)
glRotatef(23.45, 0, 1, 0)
gluSphere(q1, 1, 64, 64)
glRotatef(-23.45, 0, 1, 0)
glEndList()
glNewList(3, GL_COMPILE)
glDisable(GL_LIGHTING)
glColor4f(1, 1, 1, 1)
glBindTexture(GL_TEXTURE_2D, 33)
glTranslatef(49, 0, 0)
glBegin(GL_QUADS)
glTexCoord2f(0, 0)
glVertex3f(0, -5, 5)
glTexCoord2f(1, 0)
glVertex3f(0, 5, 5)
glTexCoord2f(1, 1)
glVertex3f(0, 5, -5)
glTexCoord2f(0, 1)
glVertex3f(0, -5, -5)
glEnd()
glTranslatef(-49, 0, 0)
glEnable(GL_LIGHTING)
glEndList()
glNewList(4, GL_COMPILE)
glDisable(GL_LIGHTING)
glBindTexture(GL_TEXTURE_2D, 34)
glTranslatef(49, 0, 0)
glBegin(GL_QUADS)
glTexCoord2f(0, 0)
glVertex3f(0, -10, 10)
glTexCoord2f(1, 0)
glVertex3f(0, 10, 10)
glTexCoord2f(1, 1)
glVertex3f(0, 10, -10)
glTexCoord2f(0, 1)
glVertex3f(0, -10, -10)
glEnd()
glTranslatef(-49, 0, 0)
glEnable(GL_LIGHTING)
glEndList()
gluQuadricOrientation(q1, GLU_INSIDE)
glNewList(5, GL_COMPILE)
gluSphere(q1, 10, 16, 16)
glEndList()
glNewList(6, GL_COMPILE)
glDisable(GL_LIGHTING)
glDisable(GL_BLEND)
glDisable(GL_TEXTURE_2D)
glBegin(GL_POINTS)
50001 glColor4f + glVertex3f pairs
glEnd()
glEnable(GL_BLEND)
glEnable(GL_LIGHTING)
glEnable(GL_TEXTURE_2D)
glEndList()
gluDeleteQuadric(q1)
glutMouseFunc(MouseProc)
glutMotionFunc(MotionProc))log");
}

TEST_F(TEarthSceneTest, StartSetsRunningTheListIdsAndTheStartingView) {
  std::unique_ptr<TScene00> scene = MakeScene();
  // Values set before Start, so that the checks below show that it leaves the sun's distance and
  // the glare alone.
  scene->SunDistance = 7.5;
  Glare = 0.04;
  scene->Start();

  EXPECT_TRUE(scene->Running);
  const GLuint lists[] = {scene->ListAtmosphere, scene->ListEarth, scene->ListSun,
                          scene->ListShine,      scene->ListSky,   scene->ListStars};
  for (GLuint i = 0; i < 6; ++i)
    EXPECT_EQ(lists[i], i + 1);
  EXPECT_EQ(scene->Yaw, -30);
  EXPECT_EQ(scene->Pitch, 15);
  EXPECT_EQ(scene->MouseX, -1);
  EXPECT_EQ(scene->MouseY, -1);
  EXPECT_EQ(scene->SunDistance, 7.5);
  EXPECT_EQ(Glare, 0.04);
}

// Which stars the field holds is checked against the described values in star_field_test; here,
// that the list hands exactly the generator's next 50 001 stars to GL, red first and with alpha 1,
// and that Start draws nothing else from the generator.
TEST_F(TEarthSceneTest, TheStarListHoldsTheNextStarsOfTheProcessWideGenerator) {
  std::unique_ptr<TScene00> scene = MakeScene();
  // A copy taken before Start: drawing from it yields the stars that Start must have used, without
  // touching the shared generator.
  std::mt19937 expected = StarRandom();
  scene->Start();

  const std::vector<std::string> pairs = StarPairs(GlRecorder::Calls());
  ASSERT_EQ(pairs.size(), size_t(ExpectedStars));
  size_t mismatches = 0;
  for (const std::string &pair : pairs) {
    // Has to be called once for each pair, matching or not, since it moves the copy on to the next
    // star.
    const std::string wanted = StarPairText(NextStar(expected));
    // All mismatches are counted but only the first is printed; one star too many or too few would
    // shift all the later ones and flood the output.
    if (pair != wanted && mismatches++ == 0)
      ADD_FAILURE() << "star " << (&pair - pairs.data()) << ": " << pair << "\nwanted " << wanted;
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_TRUE(expected == StarRandom()) << "Start drew more from the generator than the field";
}

// One camera, glare and window size for Draw, with the numbers that its log must then show as the
// recorder prints them.
struct TFrameCase {
  const char *Name;
  double Yaw, Pitch, Glare;
  int WindowWidth, WindowHeight;
  // The values as handed to GL: the angles, 3 x Glare for the glow, Glare for the overlay and the
  // x of the overlay's right corners.
  const char *YawText, *PitchText, *GlowAlpha, *GlareAlpha, *GlareRight;
};

// The overlay's corners stay at -1 and 1 up to an aspect of 1 + sqrt 2 (2.41421) and reach the
// sides of the view, aspect x tan 22.5 degrees, beyond it.
const TFrameCase FrameCases[] = {
    {"starting view, no glare", -30, 15, 0, 1600, 900, "-30", "15", "0", "0", "1"},
    {"sun straight behind the Earth, full glare", 90, 0, 0.1, 1600, 900, "90", "0", "0.3", "0.1",
     "1"},
    {"upside down, some glare", -179.5, 123.25, 0.0123, 1600, 900, "-179.5", "123.25", "0.0369",
     "0.0123", "1"},
    {"21:9", 90, 0, 0.1, 2560, 1080, "90", "0", "0.3", "0.1", "1"},
    {"aspect 2.414, just inside", 90, 0, 0.1, 2414, 1000, "90", "0", "0.3", "0.1", "1"},
    {"aspect 2.415, just wider", 90, 0, 0.1, 2415, 1000, "90", "0", "0.3", "0.1", "1.00033"},
    {"32:9", 90, 0, 0.1, 3840, 1080, "90", "0", "0.3", "0.1", "1.47276"},
};

// The overlay is symmetric, so its left edge is the right one with a minus sign. At 3840 x 1080
// the aspect 3.55556 times tan 22.5 degrees, 0.414214, gives 1.47276. The atmosphere, list 1, is
// replayed under a matrix with only the camera's distance, so the view angles do not turn it; the
// push and pop bring the camera back for the glow.
std::string ExpectedFrame(const TFrameCase &frame) {
  const std::string right = frame.GlareRight, left = "-" + right;
  return std::string(R"log(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)
glLoadIdentity()
glTranslatef(0, 0, -5)
glRotatef()log") +
         frame.PitchText + ", 1, 0, 0)\nglRotatef(" + frame.YawText + R"log(, 0, 1, 0)
glRotatef(-90, 1, 0, 0)
glLightfv(GL_LIGHT0, GL_POSITION, {50, 0, 0, 0})
glCallList(6)
glCallList(2)
glCallList(3)
glPushMatrix()
glLoadIdentity()
glTranslatef(0, 0, -5)
glCallList(1)
glPopMatrix()
glDisable(GL_DEPTH_TEST)
glColor4f(0.75, 0.71, 0.29, )log" +
         frame.GlowAlpha + R"log()
glCallList(4)
glEnable(GL_DEPTH_TEST)
glutGet(GLUT_WINDOW_WIDTH)
glutGet(GLUT_WINDOW_HEIGHT)
glLoadIdentity()
glBindTexture(GL_TEXTURE_2D, 0)
glDisable(GL_LIGHTING)
glBegin(GL_QUADS)
glColor4f(1, 1, 1, )log" +
         frame.GlareAlpha + ")\nglVertex3f(" + left + ", -1, -1)\nglVertex3f(" + right +
         ", -1, -1)\nglVertex3f(" + right + ", 1, -1)\nglVertex3f(" + left + ", 1, -1)\nglEnd()";
}

TEST_F(TEarthSceneTest, DrawSetsTheCameraAndLightAndReplaysTheListsWithGlowAndGlare) {
  std::unique_ptr<TScene00> scene = MakeScene();
  scene->Start();
  // One started scene draws all the cases, so a frame must not depend on what the one before it
  // left behind.
  for (const TFrameCase &frame : FrameCases) {
    scene->Yaw = frame.Yaw;
    scene->Pitch = frame.Pitch;
    Glare = frame.Glare;
    GlRecorder::SetWindowSize(frame.WindowWidth, frame.WindowHeight);
    GlRecorder::TakeCalls();
    scene->Draw();
    EXPECT_EQ(Text(GlRecorder::Calls()), ExpectedFrame(frame)) << frame.Name;
  }
}

TEST_F(TEarthSceneTest, FinishDeletesTheSixListsAndRemovesOnlyTheMotionCallback) {
  std::unique_ptr<TScene00> scene = MakeScene();
  scene->Start();
  // Differs from the -30 that Start sets, so the check below would notice a Finish that resets the
  // view.
  scene->Yaw = 12;
  GlRecorder::TakeCalls();
  scene->Finish();

  EXPECT_EQ(Text(GlRecorder::Calls()), R"log(glDeleteLists(1, 1)
glDeleteLists(2, 1)
glDeleteLists(3, 1)
glDeleteLists(4, 1)
glDeleteLists(5, 1)
glDeleteLists(6, 1)
glutMotionFunc(nullptr))log");
  EXPECT_TRUE(scene->Running);
  EXPECT_EQ(scene->Yaw, 12);
  // The id field keeps its value although the list it names is deleted.
  EXPECT_EQ(scene->ListStars, 6u);
}

// The program's start-up as the entry wires it, in the child of a death test.
void StartBothModules(TArguments &arguments) {
  // The driver goes first: loading textures needs the GL context that comes with its window.
  StartModule([&] { StartDriver(arguments.Count, arguments.Vector); }, StopDriver);
  StartModule(StartEarthScene, StopEarthScene);
}

TEST_F(TEarthSceneDeathTest, EscWhileTheSceneRunsDeletesItsTexturesWithoutFinishingIt) {
  EXPECT_EXIT(
      {
        Child.Arm();
        StartBothModules(Arguments);
        Demo->AddScene(*Scene);
        Demo->Run();
        IdleProc();
        GlRecorder::TakeCalls();
        KeyboardProc(27, 0, 0);
      },
      testing::ExitedWithCode(0), "");
  // Finish would have logged glDeleteLists and glutMotionFunc(nullptr); only the five lines of the
  // destructor appear.
  EXPECT_EQ(Text(Child.Calls()), R"log(glDeleteTextures(1, {31})
glDeleteTextures(1, {32})
glDeleteTextures(1, {33})
glDeleteTextures(1, {34})
glDeleteTextures(1, {35}))log");
}

TEST_F(TEarthSceneDeathTest, AnImageFailureAtStartUpLeavesTheSceneUnbuiltAndTheDefaultTitle) {
  GlRecorder::SetImageName("data/earth.jpg", 0);
  // The handler is registered before the modules start, so it runs after any that start-up
  // registers and reports what they leave. The exit comes from inside the scene's construction, so
  // Scene has not been set by then.
  EXPECT_EXIT(
      {
        Child.Arm();
        std::atexit([] { GlRecorder::Record(Scene ? "Scene is set" : "Scene is null"); });
        StartBothModules(Arguments);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Child.StandardOutputAtExit(), "Error loading image: data/earth.jpg\n");
  EXPECT_EQ(Text(WithoutCalls(Child.Calls(), "glGetIntegerv(GL_MAX_TEXTURE_SIZE)")),
            DriverCreationCalls + R"log(
ilutGLLoadImage("data/atmosphere.png")
ilutGLLoadImage("data/earth.jpg")
Scene is null)log");
}

} // namespace
