#include "fuzz_harness.h"
#include "load_cost.h"
#include "mutation.h"

#include <algorithm>

namespace {

constexpr size_t HeaderSize = 18;

unsigned Le16(const uint8_t *p) {
  return unsigned(p[1]) << 8 | p[0];
}

void PutLe16(uint8_t *p, unsigned v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// An RLE packet: a run of one pixel repeated, or raw pixels, Count of them (1 to 128).
struct TPacket {
  bool Run = false;
  unsigned Count = 1;
  std::vector<uint8_t> Pixels;
};

// A file as what comes before the pixels (header, ID field, colour map), the pixel data as RLE
// packets as far as they parse whole, and the rest.
struct TTga {
  std::vector<uint8_t> Prefix;
  std::vector<TPacket> Packets;
  std::vector<uint8_t> Tail;
  size_t PixelSize = 1;
};

TTga Parse(const uint8_t *data, size_t size) {
  TTga tga;
  size_t offset = std::min(size, HeaderSize);
  if (size >= HeaderSize) {
    const size_t entryBytes = (data[7] + 7u) / 8;
    offset += data[0] + (data[1] == 1 ? Le16(data + 5) * entryBytes : 0);
    tga.PixelSize = std::max(1u, (data[16] + 7u) / 8);
  }
  offset = std::min(offset, size);
  tga.Prefix.assign(data, data + offset);
  while (offset < size) {
    TPacket packet{(data[offset] & 0x80) != 0, (data[offset] & 0x7fu) + 1, {}};
    const size_t bytes = tga.PixelSize * (packet.Run ? 1 : packet.Count);
    if (bytes > size - offset - 1)
      break;
    packet.Pixels.assign(data + offset + 1, data + offset + 1 + bytes);
    tga.Packets.push_back(std::move(packet));
    offset += 1 + bytes;
  }
  tga.Tail.assign(data + offset, data + size);
  return tga;
}

std::vector<uint8_t> Serialise(const TTga &tga) {
  std::vector<uint8_t> bytes = tga.Prefix;
  for (const TPacket &packet : tga.Packets) {
    bytes.push_back(uint8_t((packet.Run ? 0x80 : 0) | (packet.Count - 1)));
    bytes.insert(bytes.end(), packet.Pixels.begin(), packet.Pixels.end());
  }
  bytes.insert(bytes.end(), tga.Tail.begin(), tga.Tail.end());
  return bytes;
}

// A header field set to a value a reader must handle: the ID length, colour map type and image
// type (mapped, true-colour or grey, raw or RLE, and unknown ones), the map's first entry, length
// and entry size, the origin, width and height, the pixel depth, and the descriptor's origin and
// alpha bits.
void SetHeaderField(std::vector<uint8_t> &header, TChoices &choose) {
  if (header.size() < HeaderSize)
    header.resize(HeaderSize);
  uint8_t *field = header.data();
  switch (choose.Below(8)) {
  case 0:
    field[0] = choose.Pick<uint8_t>({0, 1, 255});
    break;
  case 1:
    field[1] = choose.Pick<uint8_t>({0, 1, 2});
    break;
  case 2:
    field[2] = choose.Pick<uint8_t>({0, 1, 2, 3, 9, 10, 11, 32, 33});
    break;
  case 3:
    PutLe16(field + 3 + 2 * choose.Below(2),
            choose.Pick<unsigned>({0, 1, 2, 255, 256, 257, 32767, 32768, 65535}));
    break;
  case 4:
    field[7] = choose.Pick<uint8_t>({0, 8, 15, 16, 24, 32, 33});
    break;
  case 5:
    PutLe16(
        field + 8 + 2 * choose.Below(4),
        choose.Pick<unsigned>({0, 1, 2, 3, 127, 128, 129, 255, 256, 8192, 16384, 16385, 65535}));
    break;
  case 6:
    field[16] = choose.Pick<uint8_t>({0, 1, 8, 15, 16, 24, 32, 33});
    break;
  default:
    field[17] = uint8_t(choose.Below(4) << 4 | choose.Pick<unsigned>({0, 1, 8, 15}));
  }
}

// A packet with its count set anew (a run that crosses a row's end or the image's), its pixels
// kept or repeated to match.
void Recount(TPacket &packet, size_t pixelSize, TChoices &choose) {
  packet.Count = unsigned(1 + choose.Below(128));
  const size_t bytes = pixelSize * (packet.Run ? 1 : packet.Count);
  std::vector<uint8_t> pixels = packet.Pixels;
  if (pixels.empty())
    pixels.assign(pixelSize, 0);
  packet.Pixels.resize(bytes);
  for (size_t i = 0; i < bytes; ++i)
    packet.Pixels[i] = pixels[i % pixels.size()];
}

// One change in the file's structure: a header field, or the RLE packets: one recounted, turned
// from run to raw or back, duplicated or deleted, packets added past the image's end, or the
// file cut inside a packet; in the cost mode also a long run of copies of one packet, or bulk
// bytes after the pixels.
void MutateStructure(TTga &tga, TChoices &choose, size_t room) {
  auto &packets = tga.Packets;
  const size_t pick = choose.Below(packets.size());
  switch (packets.empty() ? 0 : choose.Below(MeasuringCosts() ? 9 : 7)) {
  case 0:
    SetHeaderField(tga.Prefix, choose);
    break;
  case 1:
    Recount(packets[pick], tga.PixelSize, choose);
    break;
  case 2:
    packets[pick].Run = !packets[pick].Run;
    Recount(packets[pick], tga.PixelSize, choose);
    break;
  case 3:
    packets.insert(packets.begin() + pick, packets[pick]);
    break;
  case 4:
    packets.erase(packets.begin() + pick);
    break;
  case 5:
    for (size_t i = 1 + choose.Below(4); i-- > 0;)
      packets.push_back(packets[choose.Below(packets.size())]);
    break;
  case 7: {
    const TPacket copied = packets[pick];
    packets.insert(packets.begin() + pick, BulkBytes(choose, room) / (1 + copied.Pixels.size()),
                   copied);
    break;
  }
  case 8: {
    const std::vector<uint8_t> bulk = BulkFill(choose, BulkBytes(choose, room), tga.Tail);
    tga.Tail.insert(tga.Tail.end(), bulk.begin(), bulk.end());
    break;
  }
  default: { // cut inside the last packet, or after a packet and the rest dropped
    tga.Tail.clear();
    packets.resize(pick + 1);
    TPacket &last = packets.back();
    if (choose.OneIn(2)) {
      std::vector<uint8_t> cut(1, uint8_t((last.Run ? 0x80 : 0) | (last.Count - 1)));
      cut.insert(cut.end(), last.Pixels.begin(),
                 last.Pixels.begin() + choose.Below(last.Pixels.size()));
      packets.pop_back();
      tga.Tail = std::move(cut);
    }
  }
  }
}

} // namespace

// Every other mutation is libFuzzer's own on the whole file, the rest on its header fields or
// its RLE packets.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  TChoices choose(seed);
  if (choose.OneIn(2))
    return LLVMFuzzerMutate(data, size, maxSize);
  TTga tga = Parse(data, size);
  MutateStructure(tga, choose, maxSize - std::min(size, maxSize));
  return HandBack(Serialise(tga), data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LoadAsTheDemoDoes(data, size, "tga");
  return 0;
}
