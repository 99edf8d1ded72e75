#pragma once

#include <cstdint>
#include <string>
#include <vector>

// libpng's own decoding of a PNG file as RGBA, 8 bits a sample, top row first: the samples as
// stored (palette entries looked up, tRNS as alpha, grey as three equal channels, 16 bits scaled
// to 8), with no gamma correction and no sBIT shift applied. False when libpng refuses the file.
bool DecodePngWithLibpng(const std::string &path, int &width, int &height,
                         std::vector<uint8_t> &rgba);
