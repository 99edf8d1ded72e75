"""Writes the images near the image check's limits that a second fuzzer and a hand search found,
for measure-image-set: each must be refused with the error line, or load within 10 s and 1.5 GiB.
Most are large (up to 1.2 GB), so they are written here rather than kept in the tree.

- JPEGs of 16384x11600 with one scan that makes libjpeg keep a whole coefficient buffer:
  progressive (arithmetic-coded, one DC scan; Huffman-coded, cut after its first scan) and
  sequential whose first scan covers one of three components (arithmetic and Huffman-coded);
- an arithmetic-coded JPEG of 8192x8192 at quality 100 of noise, whose coded data is dense;
- a grey run-length TGA of 16384x16384 with a packet for every pixel;
- 1x1 PNGs whose image data follows 70 and 120 million empty IDAT chunks;
- interlaced palette PNGs of 16384x9100 (with tRNS) and 16384x10200 (without), of the Earth
  map's content dithered, every row marked with the Paeth filter, the slowest to undo;
- 1x1 PNGs with one chunk of 100 MB before the image data (sPLT, tEXt, zTXt, iTXt, eXIf, iCCP,
  pCAL, a private one; tEXt and the private one also after it), twenty of 5 MB (sPLT, tEXt,
  eXIf, private) and 4 or 16 million small ones (tIME; tEXt and private, 4 million);
- Huffman-coded JPEGs: 4096x4096 of noise at quality 100 (69 MB of coded data), and a 64x32 one
  with 400 MB of zeros before its EOI.

Usage: /usr/bin/python3 tools/image_corpus/make_limit_images.py DIR"""

import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def segment(marker, data):
    return bytes((0xFF, marker)) + struct.pack(">H", len(data) + 2) + data


def jpeg_frame(sof, width, height, tables):
    """SOI, tables and the frame header of three 1x1-sampled components."""
    frame = struct.pack(">BHHB", 8, height, width, 3) + b"".join(
        bytes((i, 0x11, 0)) for i in (1, 2, 3)
    )
    return b"\xff\xd8" + segment(0xDB, b"\0" + bytes([1] * 64)) + tables + segment(sof, frame)


def scan(components, ss, se):
    selectors = b"".join(bytes((c, 0)) for c in components)
    return segment(0xDA, bytes([len(components)]) + selectors + bytes((ss, se, 0)))


# Huffman tables of one 1-bit code each (category 0, end of block): a block costs a bit a scan.
ONE_CODE = b"\x01" + bytes(15) + b"\0"
HUFFMAN = segment(0xC4, b"\x00" + ONE_CODE + b"\x10" + ONE_CODE)


def coefficient_buffer_jpegs(out):
    width, height = 16384, 11600
    blocks = (width // 8) * ((height + 7) // 8)
    files = {
        "jpeg-arith-progressive-dc-16384x11600.jpg": jpeg_frame(0xCA, width, height, b"")
        + scan((1, 2, 3), 0, 0),
        "jpeg-arith-first-scan-1-of-3-16384x11600.jpg": jpeg_frame(0xC9, width, height, b"")
        + scan((1,), 0, 63),
        "jpeg-arith-no-data-16384x11600.jpg": jpeg_frame(0xC9, width, height, b"")
        + scan((1, 2, 3), 0, 63),
        "jpeg-huffman-progressive-cut-after-dc-16384x11600.jpg": jpeg_frame(
            0xC2, width, height, HUFFMAN
        )
        + scan((1, 2, 3), 0, 0)
        + bytes(3 * blocks // 8),
        "jpeg-huffman-first-scan-1-of-3-16384x11600.jpg": jpeg_frame(0xC0, width, height, HUFFMAN)
        + scan((1,), 0, 63)
        + bytes(2 * blocks // 8),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data + b"\xff\xd9")


def dense_arithmetic_jpeg(out):
    side = 8192
    noise = random.Random(1).randbytes(side * side * 3)
    ppm = b"P6 %d %d 255\n" % (side, side) + noise
    jpeg = subprocess.run(
        ["cjpeg", "-arithmetic", "-quality", "100", "-sample", "1x1"],
        input=ppm,
        stdout=subprocess.PIPE,
        check=True,
    ).stdout
    with open(os.path.join(out, "jpeg-arith-q100-noise-8192x8192.jpg"), "wb") as f:
        f.write(jpeg)


def rle_tga_of_single_pixel_packets(out):
    side = 16384
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 11, 0, 0, 0, 0, 0, side, side, 8, 0)
    row = b"\x00\x80" * side  # a raw packet of one grey pixel
    with open(os.path.join(out, "tga-grey-rle-packet-a-pixel-16384x16384.tga"), "wb") as f:
        f.write(header)
        for _ in range(side):
            f.write(row)


def png_after_empty_idats(out, millions):
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    empty = png_chunk(b"IDAT", b"") * 1_000_000
    name = f"png-1x1-after-{millions}m-empty-idats.png"
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + ihdr)
        for _ in range(millions):
            f.write(empty)
        f.write(png_chunk(b"IDAT", zlib.compress(b"\0\x80")) + png_chunk(b"IEND", b""))


def png_with_chunks(out, name, before=b"", after=b"", repeated=None):
    """A 1x1 grey PNG with the chunks before and after its image data; repeated, a chunk and how
    many times it comes before them (in blocks of 100000)."""
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + ihdr)
        if repeated:
            chunk, times = repeated
            for _ in range(times // 100_000):
                f.write(chunk * 100_000)
        f.write(before + png_chunk(b"IDAT", zlib.compress(b"\0\x80")) + after)
        f.write(png_chunk(b"IEND", b""))


def chunk_cost_pngs(out):
    mb = 1_000_000

    def data(head, size):
        return head + bytes(size - len(head))

    inflating = zlib.compress(bytes(8_000_000))  # to libpng's limit for one decompressed chunk
    large = {
        "splt": png_chunk(b"sPLT", b"p\0\x08" + bytes((100 * mb - 3) // 6 * 6)),
        "text": png_chunk(b"tEXt", data(b"Comment\0", 100 * mb)),
        "ztxt": png_chunk(b"zTXt", data(b"Comment\0\0" + inflating, 100 * mb)),
        "itxt": png_chunk(b"iTXt", data(b"Comment\0\0\0\0\0", 100 * mb)),
        "exif": png_chunk(b"eXIf", data(b"MM\0*", 100 * mb)),
        "iccp": png_chunk(b"iCCP", data(b"icc\0\0", 100 * mb)),
        "pcal": png_chunk(b"pCAL", data(b"cal\0", 100 * mb)),
        "private": png_chunk(b"prIv", bytes(100 * mb)),
    }
    for kind, chunk in large.items():
        png_with_chunks(out, f"png-{kind}-100mb-before-image.png", before=chunk)
    for kind in ("text", "private"):
        png_with_chunks(out, f"png-{kind}-100mb-after-image.png", after=large[kind])
    five = {
        "splt": b"".join(png_chunk(b"sPLT", b"p%d\0\x08" % i + bytes(5 * mb // 6 * 6))
                         for i in range(20)),
        "text": png_chunk(b"tEXt", data(b"Comment\0", 5 * mb)) * 20,
        "exif": png_chunk(b"eXIf", data(b"MM\0*", 5 * mb)) * 20,
        "private": png_chunk(b"prIv", bytes(5 * mb)) * 20,
    }
    for kind, chunks in five.items():
        png_with_chunks(out, f"png-{kind}-20x5mb-before-image.png", before=chunks)
    time = png_chunk(b"tIME", struct.pack(">HBBBBB", 2026, 12, 21, 17, 0, 0))
    for millions in (4, 16):
        png_with_chunks(out, f"png-{millions}m-time-chunks.png", repeated=(time, millions * mb))
    png_with_chunks(out, "png-4m-text-chunks.png", repeated=(png_chunk(b"tEXt", b"a\0b"), 4 * mb))
    png_with_chunks(out, "png-4m-private-chunks.png", repeated=(png_chunk(b"prIv", b""), 4 * mb))


def huffman_jpegs(out):
    side = 4096
    ppm = b"P6 %d %d 255\n" % (side, side) + random.Random(2).randbytes(side * side * 3)
    jpeg = subprocess.run(
        ["cjpeg", "-quality", "100", "-sample", "1x1"], input=ppm, stdout=subprocess.PIPE,
        check=True,
    ).stdout
    with open(os.path.join(out, "jpeg-huffman-q100-noise-4096x4096.jpg"), "wb") as f:
        f.write(jpeg)
    ppm = b"P6 64 32 255\n" + random.Random(1).randbytes(64 * 32 * 3)
    small = subprocess.run(
        ["cjpeg", "-quality", "90"], input=ppm, stdout=subprocess.PIPE, check=True
    ).stdout
    zeros = bytes(10_000_000)
    with open(os.path.join(out, "jpeg-64x32-400mb-zeros-before-eoi.jpg"), "wb") as f:
        f.write(small[:-2])
        for _ in range(40):
            f.write(zeros)
        f.write(small[-2:])


def adam7_rows(raw, width, height):
    """The rows of the seven passes of an image of a byte a pixel, each with the Paeth filter's
    type byte (the bytes themselves stay, so the decoded pixels differ, the work does not)."""
    passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2))
    for x0, y0, dx, dy in passes:
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            yield b"\x04" + raw[y * width + x0 : (y + 1) * width : dx]


def interlaced_palette_png(out, earth, height, transparency):
    width = 16384
    # Enlarged, then quantised with dithering: indices that vary from pixel to pixel, as in a
    # photograph's palette image, the costliest to inflate and unfilter.
    enlarged = earth.resize((width, height), Image.BILINEAR)
    image = enlarged.quantize(256, dither=Image.Dither.FLOYDSTEINBERG)
    raw = image.tobytes()
    deflate, parts = zlib.compressobj(6), []
    for row in adam7_rows(raw, width, height):
        parts.append(deflate.compress(row))
    parts.append(deflate.flush())
    chunks = png_chunk(b"PLTE", bytes(image.getpalette()[:768]).ljust(768, b"\0"))
    if transparency:
        chunks += png_chunk(b"tRNS", bytes(range(256)))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 1)
    name = f"png-palette{'-trns' if transparency else ''}-adam7-{width}x{height}.png"
    with open(os.path.join(out, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + chunks)
        f.write(png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    coefficient_buffer_jpegs(out)
    dense_arithmetic_jpeg(out)
    rle_tga_of_single_pixel_packets(out)
    for millions in (70, 120):
        png_after_empty_idats(out, millions)
    earth = Image.open(os.path.join(DATA, "earth.jpg")).convert("RGB")
    interlaced_palette_png(out, earth, 9100, True)
    interlaced_palette_png(out, earth, 10200, False)
    chunk_cost_pngs(out)
    huffman_jpegs(out)


if __name__ == "__main__":
    main()
