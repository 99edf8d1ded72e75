#include "star_field.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

void PrintFirstOutputsAndExit() {
  std::mt19937 &random = StarRandom();
  std::cerr << "outputs";
  for (int i = 0; i < 3; ++i)
    std::cerr << " " << random();
  std::cerr << "\n";
  std::exit(0);
}

// The process-wide generator must be untouched, so this runs in a fresh copy of the test program.
TEST(TStarFieldDeathTest, TheProcessWideGeneratorStartsFromSeedZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PrintFirstOutputsAndExit(), testing::ExitedWithCode(0),
              "outputs 2357136044 2546248239 3071714933\n");
}

std::vector<TStar> FieldFromSeedZero() {
  std::mt19937 random(0);
  std::vector<TStar> stars;
  for (int i = 0; i < ExpectedStars; ++i)
    stars.push_back(NextStar(random));
  return stars;
}

struct TKnownStar {
  int Index;
  double X, Y, Z, Red, Green, Blue;
};

TEST(TStarFieldTest, TheFirstSecondAndLastStarsLieWhereExpected) {
  const TKnownStar known[] = {
      {0, 28.5383, 2.2896, 21.1721, 0.7591, 0.8317, 0.7799},
      {1, -32.4253, -1.1612, -18.4135, 0.7620, 0.8853, 0.7235},
      {50000, -17.2808, 28.5989, 6.1203, 0.7518, 0.7267, 0.6706},
  };
  const std::vector<TStar> stars = FieldFromSeedZero();
  for (const TKnownStar &star : known) {
    const TStar &actual = stars[star.Index];
    SCOPED_TRACE("star " + std::to_string(star.Index));
    EXPECT_NEAR(actual.X, star.X, 1e-4);
    EXPECT_NEAR(actual.Y, star.Y, 1e-4);
    EXPECT_NEAR(actual.Z, star.Z, 1e-4);
    EXPECT_NEAR(actual.Red, star.Red, 1e-4);
    EXPECT_NEAR(actual.Green, star.Green, 1e-4);
    EXPECT_NEAR(actual.Blue, star.Blue, 1e-4);
  }
}

// The brightness c is not kept in a star. It is re-derived from the generator: a star takes nine
// draws (two cuts, three coins, the brightness, then blue, green, red), so c is the sixth output
// from the state before the star, taken as a fraction of 2^32.
double BrightnessOfNextStar(std::mt19937 random) {
  random.discard(5);
  return random() * 0x1p-32;
}

TEST(TStarFieldTest, EveryStarLiesOnTheOctahedronWithChannelsFromItsBrightness) {
  std::mt19937 random(0);
  int offSurface = 0, offBrightness = 0;
  std::array<int, 8> perFace{};
  for (int i = 0; i < ExpectedStars; ++i) {
    const double brightness = BrightnessOfNextStar(random);
    const TStar star = NextStar(random);
    if (std::abs(std::abs(star.X) + std::abs(star.Y) + std::abs(star.Z) - 52) > 1e-9 &&
        offSurface++ == 0)
      ADD_FAILURE() << "star " << i << " lies off |x| + |y| + |z| = 52";
    for (double channel : {star.Red, star.Green, star.Blue})
      if (!(channel >= 0.8 * brightness && channel < brightness) && offBrightness++ == 0)
        ADD_FAILURE() << "star " << i << ": channel " << channel << " for brightness "
                      << brightness;
    ++perFace[(star.X < 0) * 4 + (star.Y < 0) * 2 + (star.Z < 0)];
  }
  EXPECT_EQ(offSurface, 0);
  EXPECT_EQ(offBrightness, 0);
  // Three fair coins pick the face: each of the eight gets about an eighth of the stars.
  for (int face = 0; face < 8; ++face)
    EXPECT_NEAR(perFace[face], ExpectedStars / 8.0, ExpectedStars / 8.0 * 0.05) << "face " << face;
}

} // namespace
