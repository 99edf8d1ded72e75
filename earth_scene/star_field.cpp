#include "star_field.h"

#include <utility>

namespace {

constexpr double StarRadius = 52;

// A number in [0, 1) that a double holds exactly.
double UniformDraw(std::mt19937 &random) {
  return random() * 0x1p-32;
}

bool CoinDraw(std::mt19937 &random) {
  return random() >> 31;
}

double ChannelOf(double brightness, std::mt19937 &random) {
  return (UniformDraw(random) * 0.2 + 0.8) * brightness;
}

} // namespace

std::mt19937 &StarRandom() {
  static std::mt19937 random(0);
  return random;
}

TStar NextStar(std::mt19937 &random) {
  // Two sorted uniform cuts split 1 into three parts: a point spread evenly over one face.
  double a = UniformDraw(random);
  double b = UniformDraw(random);
  if (b < a)
    std::swap(a, b);
  double x = a, y = b - a, z = 1 - b;
  // Three coins pick one of the eight faces.
  if (!CoinDraw(random))
    x = -x;
  if (!CoinDraw(random))
    y = -y;
  if (!CoinDraw(random))
    z = -z;
  double brightness = UniformDraw(random);
  TStar star{StarRadius * x, StarRadius * y, StarRadius * z, 0, 0, 0};
  star.Blue = ChannelOf(brightness, random);
  star.Green = ChannelOf(brightness, random);
  star.Red = ChannelOf(brightness, random);
  return star;
}
