// The program's own steps of start-up, one at a time, on the window and GL context the driver
// opens: the star-field generation, the compile of the star list and of all six lists, the image
// checks and the loading of the five images. Run it from the repository root (it reads data/).
#include "demo.h"
#include "image_check.h"
#include "scene00.h"
#include "shutdown.h"
#include "star_field.h"
#include "star_list.h"

#include <GL/gl.h>
#include <IL/il.h>
#include <IL/ilut.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The scene's five files, in its load order.
constexpr const char *ImagePaths[] = {"data/atmosphere.png", "data/earth.jpg", "data/sun.png",
                                      "data/shine.png", "data/sky.tga"};
constexpr GLuint StarList = 6;

GLint MaxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

// Bytes of the pixels the image library decodes the file into, or 0 when it cannot load it.
double DecodedBytes(const char *path) {
  ILuint image = ilGenImage();
  ilBindImage(image);
  const double bytes = ilLoadImage(path) ? ilGetInteger(IL_IMAGE_SIZE_OF_DATA) : 0;
  ilDeleteImage(image);
  return bytes;
}

// NextStar x 50 001 from a freshly seeded generator: 450 009 generator outputs.
void BM_StarField(benchmark::State &state) {
  const std::mt19937 seeded(0);
  for (auto _ : state) {
    std::mt19937 random = seeded;
    double sum = 0;
    for (int i = 0; i < StarCount; ++i) {
      const TStar star = NextStar(random);
      sum += star.X + star.Red;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_StarField)->Unit(benchmark::kMillisecond);

// The star list as the scene compiles it: generation plus GL's recording of 50 001 points.
void BM_StarListCompile(benchmark::State &state) {
  for (auto _ : state)
    CompileStarList(StarList);
  glDeleteLists(StarList, 1);
}
BENCHMARK(BM_StarListCompile)->Unit(benchmark::kMillisecond);

// The scene's own Start: GL state, the six lists (quadric spheres, sun quads, stars) and its
// callbacks. Finish, which deletes the lists again, is left out of the time.
void BM_SceneStart(benchmark::State &state) {
  TScene00 scene;
  for (auto _ : state) {
    scene.Start();
    state.PauseTiming();
    scene.Finish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneStart)->Unit(benchmark::kMillisecond);

// The checks the scene runs on each file before handing it to the image library.
void BM_ImageChecks(benchmark::State &state) {
  const GLint maxTextureSize = MaxTextureSize();
  for (auto _ : state)
    for (const char *path : ImagePaths)
      benchmark::DoNotOptimize(ImageFileLooksLoadable(path, maxTextureSize));
}
BENCHMARK(BM_ImageChecks)->Unit(benchmark::kMillisecond);

// One file decoded and made a texture by the image library; the argument indexes ImagePaths.
void BM_ImageLoad(benchmark::State &state) {
  const char *path = ImagePaths[state.range(0)];
  state.SetLabel(path);
  for (auto _ : state) {
    GLuint texture = ilutGLLoadImage(const_cast<char *>(path));
    if (texture == 0) {
      state.SkipWithError("the image library could not load the file");
      break;
    }
    state.PauseTiming();
    glDeleteTextures(1, &texture);
    state.ResumeTiming();
  }
  state.counters["decoded_bytes"] = DecodedBytes(path);
}
BENCHMARK(BM_ImageLoad)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The scene's constructor as the program runs it: checks and loads all five, in order.
void BM_SceneTextures(benchmark::State &state) {
  for (auto _ : state) {
    auto scene = std::make_unique<TScene00>();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneTextures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // The driver opens the window whose GL context every GL benchmark uses.
  int glutArgc = 1;
  StartModule([&] { StartDriver(glutArgc, argv); }, StopDriver);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Shutdown(0);
}
