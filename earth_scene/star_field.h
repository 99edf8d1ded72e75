#pragma once

#include <random>

// The star field: points spread evenly over the octahedron |x| + |y| + |z| = 52, each with a
// brightness and a slightly different factor per colour channel. The same generator state always
// gives the same field.

constexpr int StarCount = 50001;

struct TStar {
  double X, Y, Z;
  double Red, Green, Blue;
};

// The process-wide generator the star field draws from, seeded with 0 on first use.
std::mt19937 &StarRandom();

// Takes the next star from random: nine draws.
TStar NextStar(std::mt19937 &random);
