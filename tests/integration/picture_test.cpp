// The picture comparison the integration and soak tests rely on: a screenshot that failed (an
// empty picture) or one of another size must fail the test rather than count as a result.

#include "picture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TPicture Filled(int width, int height, TRgb colour = {}) {
  return {width, height, std::vector<TRgb>(size_t(width) * height, colour)};
}

TEST(CountDifferentPixels, CountsThePixelsThatDiffer) {
  TPicture changed = Filled(4, 3);
  changed.Pixels[5] = {1, 0, 0};
  changed.Pixels[11] = {0, 0, 9};
  EXPECT_EQ(CountDifferentPixels(Filled(4, 3), changed), 2);
  EXPECT_EQ(CountDifferentPixels(changed, changed), 0);
}

TEST(CountDifferentPixels, FailsTheTestForAnEmptyOrMismatchedPicture) {
  const TPicture full = Filled(4, 3), empty;
  const std::pair<TPicture, TPicture> cases[] = {
      {full, empty}, {empty, full}, {empty, empty}, {full, Filled(3, 4)}, {full, Filled(4, 2)}};
  for (const auto &[a, b] : cases) {
    int count = 0;
    EXPECT_NONFATAL_FAILURE(count = CountDifferentPixels(a, b), "cannot compare");
    EXPECT_EQ(count, -1) << a.Width << "x" << a.Height << " with " << b.Width << "x" << b.Height;
  }
}

// A pixel counts once some channel is off by more than the tolerance, whichever channel it is.
TEST(CountPixelsOffBy, CountsPixelsWithAChannelBeyondTheTolerance) {
  TPicture changed = Filled(4, 3, {100, 100, 100});
  changed.Pixels[0] = {103, 100, 100};
  changed.Pixels[1] = {100, 97, 100};
  changed.Pixels[2] = {100, 100, 104};
  changed.Pixels[3] = {96, 104, 100};
  changed.Pixels[4] = {102, 98, 103};
  const TPicture grey = Filled(4, 3, {100, 100, 100});
  EXPECT_EQ(CountPixelsOffBy(changed, grey, 3), 2);
  EXPECT_EQ(CountPixelsOffBy(grey, changed, 3), 2);
  EXPECT_EQ(CountPixelsOffBy(changed, grey, 2), 5);
  EXPECT_EQ(CountPixelsOffBy(changed, grey, 4), 0);
}

// A saved picture loads back as it was, top row first.
TEST(LoadPicture, ReadsASavedPictureBackTopRowFirst) {
  TPicture picture = Filled(5, 2, {10, 20, 30});
  picture.Pixels[1] = {255, 0, 0};
  picture.Pixels[8] = {0, 0, 255};
  const TPicture loaded = LoadPicture(SaveShot(picture, "picture-test-round-trip"));
  EXPECT_EQ(loaded.Width, 5);
  EXPECT_EQ(loaded.Height, 2);
  EXPECT_EQ(CountDifferentPixels(loaded, picture), 0);
}

TEST(LoadPicture, GivesAnEmptyPictureForAFileThatIsNone) {
  EXPECT_TRUE(LoadPicture("/nonexistent/picture.png").Pixels.empty());
}

} // namespace
