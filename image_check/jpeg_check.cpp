#include "format_checks.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// The most scans a real encoder writes: cjpeg and jpegtran take scan scripts of up to 100 scans
// (their -progressive, like ImageMagick's -interlace Plane, writes 6 to 18). Each scan is a pass
// over its components' blocks, and a crafted file repeats scans by the thousand for a few bytes
// each (1000 over 8192x8192 take DevIL 12 s); the budget bounds the passes over large images.
constexpr int MaxJpegScans = 100;

struct TJpegComponent {
  int Id;
  uint64_t Blocks;
};

struct TJpegHeader {
  unsigned Width = 0, Height = 0;
  int Components = 0;
  bool AdobeYcck = false; // an Adobe marker with transform 2
  // libjpeg keeps the whole image's coefficients when the file may take several scans: when it is
  // progressive, or its first scan leaves a component out, however many scans follow.
  bool BuffersCoefficients = false;
  bool Arithmetic = false; // arithmetic-coded, dearer a coded byte than Huffman-coded
  std::vector<TJpegComponent> Blocks;
  uint64_t FirstScanBlocks = 0;
  uint64_t FirstScanData = 0; // the offset of the first scan's entropy-coded data
};

struct TJpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg's own handler ends the process; this one returns to the check.
void JpegErrorExitProc(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegErrors *>(info->err)->Jump, 1);
}

void JpegOutputMessageProc(j_common_ptr) {}

struct TJpegSource {
  jpeg_source_mgr Manager;
  TReader *File;
  uint64_t Next; // the offset of the byte after the buffer
};

void JpegInitSourceProc(j_decompress_ptr) {}
void JpegTermSourceProc(j_decompress_ptr) {}

// At the end of the file, like libjpeg's own file source: an EOI marker.
boolean JpegFillInputBufferProc(j_decompress_ptr info) {
  static const JOCTET EndOfImage[2] = {0xff, JPEG_EOI};
  auto *source = reinterpret_cast<TJpegSource *>(info->src);
  size_t n = 0;
  const uint8_t *bytes = source->File->SpanFrom(source->Next, n);
  if (!bytes) {
    bytes = EndOfImage;
    n = 2;
  }
  source->Manager.next_input_byte = bytes;
  source->Manager.bytes_in_buffer = n;
  source->Next += n;
  return TRUE;
}

void JpegSkipInputDataProc(j_decompress_ptr info, long n) {
  auto *source = reinterpret_cast<TJpegSource *>(info->src);
  if (n <= 0)
    return;
  if (size_t(n) <= source->Manager.bytes_in_buffer) {
    source->Manager.next_input_byte += n;
    source->Manager.bytes_in_buffer -= size_t(n);
    return;
  }
  source->Next += uint64_t(n) - source->Manager.bytes_in_buffer;
  source->Manager.bytes_in_buffer = 0;
}

// libjpeg reads the markers up to the first scan, skipping fill and stray bytes as DevIL's decoder
// will, and checks the frame, its tables and the first scan's header.
bool ReadJpegHeader(TReader &file, TJpegHeader &header) {
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  TJpegErrors errors;
  info.err = jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = JpegErrorExitProc;
  errors.Manager.output_message = JpegOutputMessageProc;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  TJpegSource source = {{}, &file, 0};
  source.Manager.init_source = JpegInitSourceProc;
  source.Manager.fill_input_buffer = JpegFillInputBufferProc;
  source.Manager.skip_input_data = JpegSkipInputDataProc;
  source.Manager.resync_to_restart = jpeg_resync_to_restart;
  source.Manager.term_source = JpegTermSourceProc;
  info.src = &source.Manager;
  jpeg_read_header(&info, TRUE);
  header.Width = info.image_width;
  header.Height = info.image_height;
  header.Components = info.num_components;
  header.AdobeYcck = info.saw_Adobe_marker && info.Adobe_transform == 2;
  header.BuffersCoefficients = info.progressive_mode || info.comps_in_scan < info.num_components;
  header.Arithmetic = info.arith_code;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info &c = info.comp_info[i];
    header.Blocks.push_back({c.component_id, uint64_t(c.width_in_blocks) * c.height_in_blocks});
  }
  for (int i = 0; i < info.comps_in_scan; ++i)
    header.FirstScanBlocks +=
        uint64_t(info.cur_comp_info[i]->width_in_blocks) * info.cur_comp_info[i]->height_in_blocks;
  header.FirstScanData = source.Next - source.Manager.bytes_in_buffer;
  jpeg_destroy_decompress(&info);
  return true;
}

constexpr uint8_t StartOfScan = 0xda;

uint64_t BlocksOfScan(const TJpegHeader &header, const uint8_t *scanHeader, size_t length) {
  uint64_t blocks = 0;
  for (size_t i = 0; i < scanHeader[0] && 1 + 2 * i < length; ++i)
    for (const TJpegComponent &c : header.Blocks)
      if (c.Id == scanHeader[1 + 2 * i])
        blocks += c.Blocks;
  return blocks;
}

// Walks the scans after the first one, without decoding: entropy-coded data runs to the next
// marker (0xff followed by neither 0 nor a restart marker), other segments pass by their
// lengths. Stops at EOI or at the end of the file, which libjpeg takes as EOI. Every segment on
// the way must lie wholly within the file: DevIL's source skips a segment libjpeg passes over
// (APPn, COM) by reading on, and at the end of the file it loops for ever. The number of scans,
// or 0 when there are more than MaxJpegScans or a segment is cut short. The shape gets the blocks
// the scans decode, summed, the bytes of their entropy-coded data (its stuffed zeros and restart
// markers too), the segments between them, and the bytes of every marker with the fill bytes
// before it, which the walk reads one by one.
int CountJpegScans(TReader &file, const TJpegHeader &header, TLoadShape &shape) {
  int scans = 1;
  shape.BlockScans = header.FirstScanBlocks;
  for (uint64_t offset = header.FirstScanData;;) {
    size_t n = 0;
    const uint8_t *bytes = file.SpanFrom(offset, n);
    if (!bytes)
      return scans;
    const auto *mark = static_cast<const uint8_t *>(std::memchr(bytes, 0xff, n));
    const size_t coded = mark ? size_t(mark - bytes) : n;
    shape.CodedBytes += coded;
    offset += coded;
    if (!mark)
      continue;
    const uint64_t markStart = offset++;
    uint8_t marker = 0xff;
    while (marker == 0xff) // fill bytes
      if (!file.Read(offset++, &marker, 1))
        return scans;
    shape.MarkerBytes += offset - markStart;
    if (marker == 0x00 || marker == 0x01 || (marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7)) {
      shape.CodedBytes += offset - markStart;
      continue;
    }
    if (marker == JPEG_EOI)
      return scans;
    uint8_t segment[2 + 1 + 2 * 4];
    if (!file.Read(offset, segment, 2))
      return 0;
    const uint32_t length = Be16(segment);
    if (length < 2 || offset + length > file.FileSize())
      return 0;
    ++shape.Segments;
    shape.SegmentBytes += length;
    if (marker == StartOfScan) {
      if (++scans > MaxJpegScans)
        return 0;
      const size_t read = std::min<size_t>(length, sizeof segment);
      if (read < 3 || !file.Read(offset, segment, read))
        return 0;
      shape.BlockScans += BlocksOfScan(header, segment + 2, read - 2);
    }
    offset += length;
  }
}

// The marker segments before the first scan's data, which libjpeg has read: each a marker and its
// length, between them fill and stray bytes, which libjpeg skips one by one.
uint64_t SegmentsBeforeScanData(TReader &file, uint64_t scanData) {
  uint64_t segments = 0;
  for (uint64_t offset = 2; offset + 4 <= scanData;) {
    const uint8_t *head = file.Span(offset, 4);
    if (!head)
      break;
    if (head[0] != 0xff || head[1] == 0xff || head[1] == 0) {
      ++offset;
      continue;
    }
    ++segments;
    offset += 2 + Be16(head + 2);
  }
  return segments;
}

} // namespace

// JPEG: one or three components (DevIL hands CMYK back as RGBA and has no GL format for others),
// with few scans. DevIL keeps a byte a component; libjpeg keeps a whole image's coefficients, 128
// bytes a block, while it reads a file that may take several scans.
bool JpegLooksLoadable(TReader &file, int maxTextureSize, TImageCost &cost) {
  TJpegHeader h;
  if (!ReadJpegHeader(file, h) || (h.Components != 1 && h.Components != 3) || h.AdobeYcck)
    return false;
  TLoadShape shape;
  shape.Decoder = TLoadShape::Jpeg;
  shape.ImageBytes = unsigned(h.Components);
  shape.TextureBytes = h.Components == 1 ? 1 : 4;
  shape.Arithmetic = h.Arithmetic;
  shape.Segments = SegmentsBeforeScanData(file, h.FirstScanData);
  shape.SegmentBytes = h.FirstScanData;
  const int scans = CountJpegScans(file, h, shape);
  if (h.BuffersCoefficients)
    for (const TJpegComponent &c : h.Blocks)
      shape.DecoderBytes += c.Blocks * sizeof(JBLOCK);
  return scans > 0 && SizeFits(h.Width, h.Height, shape, maxTextureSize, cost);
}
