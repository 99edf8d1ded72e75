#include "fuzz_harness.h"
#include "load_cost.h"
#include "mutation.h"

#include <algorithm>

namespace {

// A marker segment: its marker, its data (without the length field) and, for a scan, the coded
// data that follows it up to the next marker other than RSTn.
struct TSegment {
  uint8_t Marker = 0;
  std::vector<uint8_t> Data;
  std::vector<uint8_t> Coded;
};

// A file as SOI, its segments as far as they parse, and what follows.
struct TJpeg {
  std::vector<TSegment> Segments;
  std::vector<uint8_t> Tail;
};

bool StandsAlone(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9);
}

bool IsFrame(uint8_t marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The end of a scan's coded data from offset: the next marker that is neither a stuffed zero nor
// a restart marker.
size_t CodedEnd(const uint8_t *data, size_t size, size_t offset) {
  for (; offset + 1 < size; ++offset)
    if (data[offset] == 0xff && data[offset + 1] != 0 &&
        (data[offset + 1] < 0xd0 || data[offset + 1] > 0xd7))
      return offset;
  return size;
}

TJpeg Parse(const uint8_t *data, size_t size) {
  TJpeg jpeg;
  size_t offset = 2; // after SOI, whatever the first two bytes are
  while (offset + 2 <= size && data[offset] == 0xff) {
    TSegment segment{data[offset + 1], {}, {}};
    offset += 2;
    if (!StandsAlone(segment.Marker)) {
      if (offset + 2 > size || Be16(data + offset) < 2 || Be16(data + offset) > size - offset)
        break;
      segment.Data.assign(data + offset + 2, data + offset + Be16(data + offset));
      offset += Be16(data + offset);
    }
    if (segment.Marker == 0xda) {
      const size_t end = CodedEnd(data, size, offset);
      segment.Coded.assign(data + offset, data + end);
      offset = end;
    }
    jpeg.Segments.push_back(std::move(segment));
  }
  jpeg.Tail.assign(data + std::min(offset, size), data + size);
  return jpeg;
}

std::vector<uint8_t> Serialise(const TJpeg &jpeg) {
  std::vector<uint8_t> bytes = {0xff, 0xd8};
  for (const TSegment &segment : jpeg.Segments) {
    bytes.insert(bytes.end(), {0xff, segment.Marker});
    if (!StandsAlone(segment.Marker)) {
      const size_t length = std::min<size_t>(segment.Data.size() + 2, 0xffff);
      bytes.insert(bytes.end(), {uint8_t(length >> 8), uint8_t(length)});
      bytes.insert(bytes.end(), segment.Data.begin(), segment.Data.begin() + (length - 2));
    }
    bytes.insert(bytes.end(), segment.Coded.begin(), segment.Coded.end());
  }
  bytes.insert(bytes.end(), jpeg.Tail.begin(), jpeg.Tail.end());
  return bytes;
}

std::vector<size_t> IndicesOf(const TJpeg &jpeg, bool (*accepts)(uint8_t)) {
  std::vector<size_t> found;
  for (size_t i = 0; i < jpeg.Segments.size(); ++i)
    if (accepts(jpeg.Segments[i].Marker))
      found.push_back(i);
  return found;
}

// The frame type of the same process with the other entropy coding (baseline becomes extended
// sequential arithmetic-coded, whose Huffman twin is extended sequential).
uint8_t ToggleArithmetic(uint8_t frame) {
  return frame == 0xc0 ? 0xc9 : frame ^ 0x08;
}

bool IsScan(uint8_t marker) {
  return marker == 0xda;
}

// The frame header's component count set to 1 to 4 (the component entries repeated or dropped), a
// component's sampling factors set to 1 to 4 each, its size set to an edge value, or its type to
// any SOF of 0xC0 to 0xCF: baseline, extended, progressive, lossless, hierarchical, Huffman or
// arithmetic-coded.
void MutateFrame(TSegment &frame, TChoices &choose) {
  std::vector<uint8_t> &data = frame.Data;
  if (data.size() < 6)
    return;
  switch (choose.Below(4)) {
  case 0: {
    const size_t count = 1 + choose.Below(4);
    std::vector<uint8_t> components(data.begin() + 6, data.end());
    if (components.size() < 3)
      components = {1, 0x11, 0};
    data.resize(6);
    for (size_t i = 0; i < count; ++i) {
      const size_t from = 3 * (i % (components.size() / 3));
      data.insert(data.end(), components.begin() + from, components.begin() + from + 3);
      data[data.size() - 3] = uint8_t(1 + i);
    }
    data[5] = uint8_t(count);
    break;
  }
  case 1:
    if (data.size() >= 9)
      data[7 + 3 * choose.Below((data.size() - 6) / 3)] =
          uint8_t((1 + choose.Below(4)) << 4 | (1 + choose.Below(4)));
    break;
  case 2:
    PutBe16(data.data() + 1 + 2 * choose.Below(2),
            choose.Pick<unsigned>({0, 1, 2, 7, 8, 9, 15, 16, 17, 255, 8192, 16384, 16385, 65535}));
    break;
  default:
    frame.Marker = uint8_t(0xc0 + choose.Below(16));
  }
}

// A scan header's component count (1 to 4, selectors of the frame's components in turn), its
// spectral selection and successive approximation (progressive, or the lossless predictor and
// point transform), or its table selectors.
void MutateScan(TSegment &scan, TChoices &choose) {
  std::vector<uint8_t> &data = scan.Data;
  switch (choose.Below(3)) {
  case 0: {
    const size_t count = 1 + choose.Below(4);
    const std::vector<uint8_t> end(data.size() >= 4 ? data.end() - 3 : data.end(), data.end());
    data = {uint8_t(count)};
    for (size_t i = 0; i < count; ++i)
      data.insert(data.end(), {uint8_t(1 + i), uint8_t(choose.Below(2) * 0x11)});
    data.insert(data.end(), end.begin(), end.end());
    data.resize(1 + 2 * count + 3, 0); // a header too short for Ss, Se, Ah and Al gets zeros
    break;
  }
  case 1:
    if (data.size() >= 3) {
      uint8_t *tail = data.data() + data.size() - 3;
      tail[0] = choose.Pick<uint8_t>({0, 1, 5, 6, 7, 63, 64});
      tail[1] = choose.Pick<uint8_t>({0, 5, 6, 63, 64, 255});
      tail[2] = uint8_t(choose.Below(14) << 4 | choose.Below(14));
    }
    break;
  default: {
    const size_t count = data.empty() ? 0 : std::min<size_t>(data[0], (data.size() - 1) / 2);
    if (count > 0)
      data[2 + 2 * choose.Below(count)] = uint8_t(choose.Below(5) << 4 | choose.Below(5));
  }
  }
}

// A segment that selects arithmetic coding's conditioning: DAC with one to four tables of either
// class.
TSegment NewArithmeticConditioning(TChoices &choose) {
  TSegment dac{0xcc, {}, {}};
  for (size_t i = 1 + choose.Below(4); i-- > 0;)
    dac.Data.insert(dac.Data.end(),
                    {uint8_t(choose.Below(2) << 4 | choose.Below(4)), uint8_t(choose.Below(256))});
  return dac;
}

// One change in the file's structure: the frame, a scan, arithmetic coding switched on or off,
// a scan repeated or dropped, a segment deleted, duplicated or moved, one's data or a scan's
// coded data mutated; in the cost mode also a long run of copies of one segment, or a scan's
// coded data grown in bulk.
void MutateSegments(TJpeg &jpeg, TChoices &choose, size_t room) {
  auto &segments = jpeg.Segments;
  const std::vector<size_t> frames = IndicesOf(jpeg, IsFrame), scans = IndicesOf(jpeg, IsScan);
  const size_t pick = choose.Below(segments.size());
  switch (segments.empty() ? 8 : choose.Below(MeasuringCosts() ? 11 : 9)) {
  case 0:
    if (!frames.empty())
      MutateFrame(segments[frames[choose.Below(frames.size())]], choose);
    break;
  case 1:
    if (!scans.empty())
      MutateScan(segments[scans[choose.Below(scans.size())]], choose);
    break;
  case 2: // arithmetic coding: the frame's type from Huffman to arithmetic or back, a DAC added
    for (const size_t frame : frames)
      segments[frame].Marker = ToggleArithmetic(segments[frame].Marker);
    if (choose.OneIn(2))
      segments.insert(segments.begin() + (scans.empty() ? pick : scans.front()),
                      NewArithmeticConditioning(choose));
    break;
  case 3:
    if (!scans.empty()) {
      const size_t scan = scans[choose.Below(scans.size())];
      segments.insert(segments.begin() + scan + 1, segments[scan]);
    }
    break;
  case 4:
    segments.erase(segments.begin() + pick);
    break;
  case 5:
    segments.insert(segments.begin() + pick, segments[pick]);
    break;
  case 6: {
    TSegment moved = segments[pick];
    segments.erase(segments.begin() + pick);
    segments.insert(segments.begin() + choose.Below(segments.size() + 1), std::move(moved));
    break;
  }
  case 7:
    MutateBytes(segments[pick].Data, std::min<size_t>(room, 256));
    break;
  case 9: {
    const TSegment copied = segments[pick];
    const size_t size = 4 + copied.Data.size() + copied.Coded.size();
    segments.insert(segments.begin() + pick, BulkBytes(choose, room) / size, copied);
    break;
  }
  case 10:
    if (!scans.empty()) {
      std::vector<uint8_t> &coded = segments[scans[choose.Below(scans.size())]].Coded;
      const std::vector<uint8_t> bulk = BulkFill(choose, BulkBytes(choose, room), coded);
      coded.insert(coded.begin() + choose.Below(coded.size() + 1), bulk.begin(), bulk.end());
    }
    break;
  default:
    if (!scans.empty())
      MutateBytes(segments[scans[choose.Below(scans.size())]].Coded, std::min<size_t>(room, 4096));
    else
      segments.insert(segments.begin() + pick, NewArithmeticConditioning(choose));
  }
}

} // namespace

// Every other mutation is libFuzzer's own on the whole file, the rest at the level of segments.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  TChoices choose(seed);
  if (choose.OneIn(2) || size < 2)
    return LLVMFuzzerMutate(data, size, maxSize);
  TJpeg jpeg = Parse(data, size);
  MutateSegments(jpeg, choose, maxSize - size);
  return HandBack(Serialise(jpeg), data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAsTheDemoDoes(data, size, "jpg");
  return 0;
}
