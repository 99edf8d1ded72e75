#include "budget_bytes.h"
#include "format_checks.h"
#include "image_check.h"

#include <algorithm>

// What loading an image through DevIL, ILUT and the GL takes, measured on llvmpipe for every kind
// of image with tools/image_corpus/measure-image-set; its README holds the figures and the sets.

namespace {

// Nanoseconds, above every figure measured on a busy machine.
constexpr uint64_t NsPerImageByte[] = {16, 6, 4, 6}; // by decoder, in TLoadShape::TDecoder's order
static_assert(sizeof NsPerImageByte / sizeof *NsPerImageByte == TLoadShape::TgaRle + 1,
              "a figure for each decoder");
constexpr uint64_t NsPerConvertedPixel = 14;  // ILUT's palette conversion
constexpr uint64_t NsPerWidenedPixel = 14;    // DevIL's 16-bit TGA to 24 bits
constexpr uint64_t NsPerInterlacedPixel = 35; // libpng's seven passes over an Adam7 image
constexpr uint64_t NsPerBlockScan = 120;      // a JPEG block in a scan
constexpr uint64_t NsPerArithmeticByte = 150; // arithmetic-coded JPEG data
constexpr uint64_t NsPerHuffmanByte = 16;     // Huffman-coded JPEG data
constexpr uint64_t NsPerSegment = 40;         // a JPEG marker segment, parsed
constexpr uint64_t NsPerSegmentByte = 8;      // a byte of one, or a stray byte, read
constexpr uint64_t NsPerMarkerByte = 12;      // the check reading a marker's bytes one by one
constexpr uint64_t NsPerChunk = 150;          // a PNG chunk after the first IDAT
// Before the image data libpng hands each chunk to its handler, in DevIL and in the check.
constexpr uint64_t NsPerChunkBeforeImage = 500;
constexpr uint64_t NsPerByteBeforeImage = 8;       // read and summed into the CRC, twice
constexpr uint64_t NsPerSuggestedPaletteByte = 10; // sPLT entries parsed and copied
constexpr uint64_t NsPerExifByte = 50;             // eXIf read through DevIL a byte at a time
// A compressed text inflated, up to libpng's limit of 8,000,000 bytes: the check does not inflate
// it to see how far.
constexpr uint64_t NsPerInflatedText = 50'000'000;
// libpng keeps each text it inflated (ten zTXt chunks of 7 MB of text each: 73.5 MiB); the check
// charges the most a text's compressed bytes inflate to.
constexpr uint64_t HeldBytesPerInflatedTextByte = 2;
// What libpng holds of ancillary chunk data before the image data, a byte of it, until the load
// ends: a text once, an eXIf twice (the bytes it read one by one and its copy), sPLT entries 4.3
// times over (they grow into a larger array).
constexpr uint64_t HeldBytesPerAncillaryByte = 2;
constexpr uint64_t HeldBytesPerSuggestedPaletteByte = 5;
// Each row of the image through DevIL and the GL: a 1x16384 PNG took 4.7-5.0 ms, 1.1 ms of it
// its pixels.
constexpr uint64_t NsPerRow = 400;
constexpr uint64_t NsPerPacket = 30;      // a run-length TGA packet
constexpr uint64_t NsPerCheckedByte = 8;  // a palette index the check decodes
constexpr uint64_t NsPerInflatedByte = 5; // the check inflating a PNG's image data
// IDAT data after the end of its zlib stream, which libpng reads and sums into the CRC: 4 MB after
// a 1x1 image's took 3.4-5 ms.
constexpr uint64_t NsPerByteAfterStream = 2;

// The five images together: within the platform's peak (BudgetBytes) and within this time, within
// 10 s with the program's start.
constexpr uint64_t BudgetNanoseconds = 9'000'000'000;

// The GL keeps a texture's rows in whole 64-byte lines: a 1x16384 texture took llvmpipe 1 MiB,
// its pixels 64 KiB.
uint64_t TextureRowBytes(uint64_t pixelBytes) {
  constexpr uint64_t Line = 64;
  return (pixelBytes + Line - 1) / Line * Line;
}

} // namespace

TImageCost CostOfLoad(uint64_t width, uint64_t height, const TLoadShape &shape) {
  const uint64_t pixels = width * height;
  TImageCost cost;
  cost.Pixels = pixels;
  cost.ImageBytes = pixels * shape.ImageBytes;
  cost.TextureBytes = height * TextureRowBytes(width * shape.TextureBytes);
  const uint64_t heldChunkBytes =
      HeldBytesPerAncillaryByte * (shape.AncillaryBytes - shape.SuggestedPaletteBytes) +
      HeldBytesPerSuggestedPaletteByte * shape.SuggestedPaletteBytes +
      HeldBytesPerInflatedTextByte * shape.InflatedTextBytes;
  cost.PeakBytes = heldChunkBytes +
                   std::max({2 * cost.ImageBytes,
                             cost.ImageBytes + pixels * shape.ConvertedBytes + cost.TextureBytes,
                             cost.ImageBytes + shape.DecoderBytes});
  cost.Nanoseconds =
      height * NsPerRow + cost.ImageBytes * NsPerImageByte[shape.Decoder] +
      (shape.ConvertedBytes ? pixels * NsPerConvertedPixel : 0) +
      (shape.Widened ? pixels * NsPerWidenedPixel : 0) +
      (shape.Interlaced ? pixels * NsPerInterlacedPixel : 0) + shape.BlockScans * NsPerBlockScan +
      shape.CodedBytes * (shape.Arithmetic ? NsPerArithmeticByte : NsPerHuffmanByte) +
      shape.Segments * NsPerSegment + shape.SegmentBytes * NsPerSegmentByte +
      shape.MarkerBytes * NsPerMarkerByte + shape.Chunks * NsPerChunk +
      shape.ChunksBeforeImage * NsPerChunkBeforeImage +
      shape.BytesBeforeImage * NsPerByteBeforeImage +
      shape.SuggestedPaletteBytes * NsPerSuggestedPaletteByte + shape.ExifBytes * NsPerExifByte +
      shape.InflatedTexts * NsPerInflatedText + shape.Packets * NsPerPacket +
      shape.InflatedBytes * NsPerInflatedByte + shape.CheckedBytes * NsPerCheckedByte +
      shape.ImageDataAfterStream * NsPerByteAfterStream;
  return cost;
}

bool TImageBudget::Admit(const char *path, int maxTextureSize) {
  TImageCost room = NoCostLimit;
  room.PeakBytes = BudgetBytes - Textures - LastImage;
  room.Nanoseconds = BudgetNanoseconds - Nanoseconds;
  TImageCost cost;
  if (!CheckImageFile(path, maxTextureSize, cost, room) ||
      Textures + LastImage + cost.PeakBytes > BudgetBytes ||
      Nanoseconds + cost.Nanoseconds > BudgetNanoseconds)
    return false;
  Textures += cost.TextureBytes;
  LastImage = cost.ImageBytes;
  Nanoseconds += cost.Nanoseconds;
  return true;
}
