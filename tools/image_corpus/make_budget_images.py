"""Writes one image of every kind the image check admits, width x height, with the Earth map's
content enlarged bilinearly, for measure-image-set: the figures behind the budget's calibration
(image_check/image_budget.cpp). PNGs are written here with every row marked with the Paeth
filter, the slowest to undo (the decoded pixels then differ from the map, the work does not);
JPEGs and TGAs by PIL. Memory does not depend on the content, time does.

Usage: /usr/bin/python3 tools/image_corpus/make_budget_images.py DIR WIDTH HEIGHT"""

import os
import struct
import sys
import zlib

from PIL import Image

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, image, colour_type, depth, chunks=b""):
    raw = image.tobytes()
    if depth == 16:  # each sample widened, its low byte from elsewhere so none is redundant
        wide = bytearray(len(raw) * 2)
        wide[0::2], wide[1::2] = raw, raw[::-1]
        raw = bytes(wide)
    width, height = image.size
    row = len(raw) // height
    deflate, parts = zlib.compressobj(6), []
    for y in range(height):
        parts.append(deflate.compress(b"\x04" + raw[y * row : (y + 1) * row]))
    parts.append(deflate.flush())
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + chunks)
        f.write(png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def main():
    out, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)
    earth = Image.open(os.path.join(DATA, "earth.jpg")).convert("RGB")
    rgb = earth.resize((width, height), Image.BILINEAR)
    grey = rgb.convert("L")
    alpha = grey.point(lambda v: 255 - v)
    rgba = rgb.copy()
    rgba.putalpha(alpha)
    grey_alpha = grey.convert("LA")
    grey_alpha.putalpha(alpha)
    palette = earth.quantize(256).resize((width, height), Image.NEAREST)
    plte = png_chunk(b"PLTE", bytes(palette.getpalette()[:768]).ljust(768, b"\0"))

    for depth in (8, 16):
        write_png(path(f"png-grey{depth}.png"), grey, 0, depth)
        write_png(path(f"png-grey-alpha{depth}.png"), grey_alpha, 4, depth)
        write_png(path(f"png-rgb{depth}.png"), rgb, 2, depth)
        write_png(path(f"png-rgba{depth}.png"), rgba, 6, depth)
    write_png(path("png-palette.png"), palette, 3, 8, plte)
    write_png(path("png-palette-trns.png"), palette, 3, 8, plte + png_chunk(b"tRNS", bytes(256)))

    grey.save(path("jpeg-grey.jpg"), quality=90)
    grey.save(path("jpeg-grey-progressive.jpg"), quality=90, progressive=True)
    for sampling, name in ((2, "420"), (0, "444")):
        rgb.save(path(f"jpeg-rgb-{name}.jpg"), quality=90, subsampling=sampling)
        rgb.save(path(f"jpeg-rgb-{name}-progressive.jpg"), quality=90, subsampling=sampling,
                 progressive=True)

    for suffix, options in (("", {}), ("-rle", {"compression": "tga_rle"})):
        for name, image in (("grey", grey), ("rgb", rgb), ("rgba", rgba), ("mapped", palette)):
            image.save(path(f"tga{suffix}-{name}.tga"), **options)


if __name__ == "__main__":
    main()
