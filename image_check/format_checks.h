#pragma once

#include "file_reader.h"
#include "image_check.h"

#include <cstdint>

// The checks of the three formats the image library decodes, and what they share. Each reads the
// whole file as the library's decoder will and tells what loading it takes in cost.

bool PngLooksLoadable(TReader &file, int maxTextureSize, const TImageCost &room, TImageCost &cost);
bool JpegLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost);
bool TgaLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost);

// How DevIL, ILUT and the GL hold an image while loading it, per pixel, and what else the load
// does; image_budget.cpp turns it into a cost.
struct TLoadShape {
  enum TDecoder { Png, Jpeg, Tga, TgaRle };
  TDecoder Decoder = Png;
  unsigned ImageBytes = 0;     // a pixel of DevIL's image
  unsigned ConvertedBytes = 0; // ILUT's RGB or RGBA copy of a colour-indexed image; 0 for others
  unsigned TextureBytes = 0;   // the GL's texture: 1 for grey, 2 for grey+alpha, 4 for colour
  bool Widened = false;        // DevIL widens the pixels it read (15 and 16-bit TGA to 24 bits)
  uint64_t DecoderBytes = 0;   // held by the decoder besides the image: libjpeg's coefficients
  uint64_t BlockScans = 0;     // JPEG: blocks decoded summed over the scans
  uint64_t CodedBytes = 0;     // JPEG: the scans' entropy-coded data
  uint64_t Segments = 0;       // JPEG: the marker segments, each parsed
  uint64_t SegmentBytes = 0;   // JPEG: their bytes, and stray bytes between them, read
  uint64_t MarkerBytes = 0; // JPEG: after the first scan, markers and fill bytes, read one by one
  bool Arithmetic = false;  // JPEG: the coded data is arithmetic-coded, dearer a byte
  bool Interlaced = false;  // PNG: Adam7, seven passes over the rows
  uint64_t Chunks = 0;      // PNG: the chunks from the first IDAT on, read one by one
  uint64_t ChunksBeforeImage = 0;     // PNG: the chunks before the first IDAT, each handled
  uint64_t BytesBeforeImage = 0;      // PNG: the bytes before the first IDAT, each read
  uint64_t AncillaryBytes = 0;        // PNG: of those, the ancillary chunks' data, held
  uint64_t SuggestedPaletteBytes = 0; // PNG: sPLT data among them, held several times over
  uint64_t ExifBytes = 0;             // PNG: eXIf data among them, read a byte at a time
  uint64_t InflatedTexts = 0;         // PNG: compressed texts among them, inflated
  uint64_t InflatedTextBytes = 0;     // PNG: what those may inflate to, at most, and kept
  uint64_t Packets = 0;               // run-length TGA: the packets, read one by one
  uint64_t InflatedBytes = 0;         // PNG: the image data the check inflated
  uint64_t ImageDataAfterStream = 0;  // PNG: IDAT bytes after the zlib stream, read and summed
  uint64_t CheckedBytes = 0;          // decoded by the check itself: a palette image's indices
};

// The image's sides fit a texture, and neither its size as DevIL keeps it nor ILUT's converted
// copy, computed in 32 bits, wraps. On success cost tells what loading it takes.
bool SizeFits(uint64_t width, uint64_t height, const TLoadShape &shape, int maxTextureSize,
              TImageCost &cost);

// What loading an image of this size and shape takes (image_budget.cpp).
TImageCost CostOfLoad(uint64_t width, uint64_t height, const TLoadShape &shape);

inline uint32_t Be16(const uint8_t *p) {
  return uint32_t(p[0]) << 8 | p[1];
}
inline uint32_t Be32(const uint8_t *p) {
  return Be16(p) << 16 | Be16(p + 2);
}
inline uint32_t Le16(const uint8_t *p) {
  return uint32_t(p[1]) << 8 | p[0];
}
