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

} // namespace
