#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Damaged copies of a valid PNG, JPEG or TGA file, for feeding the program images that no encoder
// would write. Every mutant is a pure function of the original, the seed and its index, so a
// failing one can be made again from its number alone.

enum class TImageFormat { Png, Jpeg, Tga };

// The format that the file name's extension gives; throws std::invalid_argument for any other.
TImageFormat FormatOfImage(const std::string &fileName);

struct TMutant {
  std::vector<uint8_t> Bytes;
  // What was done, e.g. "png IHDR width = 0xffffffff, CRC repaired" or "truncate to 93 bytes".
  std::string What;
};

class TImageMutator {
public:
  // original must be a well-formed file of the format: its chunks, segments or header are located
  // once here, so that mutations can aim at their fields.
  TImageMutator(std::vector<uint8_t> original, TImageFormat format, uint64_t seed);

  // Mutant number index; always differs from the original.
  TMutant Mutant(uint64_t index) const;

  // Where the mutations aim, in the original: PNG chunks, or JPEG marker segments up to the scan.
  struct TBlock {
    size_t Offset; // of the chunk's length field, or of the segment's 0xff marker byte
    size_t Size;   // the whole chunk or segment, marker and length included
    uint32_t Type; // PNG chunk type as a big-endian number, or the JPEG marker byte
  };

private:
  std::vector<uint8_t> Original;
  TImageFormat Format;
  uint64_t Seed;
  std::vector<TBlock> Blocks;
};
