"""Builds the image corpus: many valid variants of PNG, JPEG and TGA cut from the repository's
images (so that a wrong decoding shows in the pixels), and hostile files of the kinds that cost
the image library minutes or gigabytes or that it decodes wrongly. The names say how a file was
made, never what the measurement should find: that comes from measure-image-corpus. Every step is
a fixed function of data/, so two runs write the same bytes.

Run through make-corpus, which installs the Debian tools used here."""

import argparse
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

from PIL import Image, ImageCms, PngImagePlugin

CONVERT = "/usr/bin/convert"  # ImageMagick; named by path, as other tools may shadow it
# Limits for ImageMagick that admit the corpus's largest images.
os.environ["MAGICK_CONFIGURE_PATH"] = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "imagemagick"
)


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, stdout=subprocess.PIPE, check=True).stdout


class Corpus:
    def __init__(self, out, work):
        self.out, self.work, self.count = out, work, 0

    def path(self, name):
        self.count += 1
        return os.path.join(self.out, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def tmp(self, name):
        return os.path.join(self.work, name)


# ---------------------------------------------------------------- PNG, written here byte by byte


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
ADAM7 = [
    (0, 0, 8, 8),
    (4, 0, 8, 8),
    (0, 4, 4, 8),
    (2, 0, 4, 4),
    (0, 2, 2, 4),
    (1, 0, 2, 2),
    (0, 1, 1, 2),
]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out[i] = (x - predictor) & 0xFF
    return bytes([kind]) + bytes(out)


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, per_byte = bytearray(), 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        for j in range(per_byte):
            s = samples[i + j] if i + j < len(samples) else 0
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def png_image_data(rows, width, channels, depth, interlace):
    """The filtered scanlines of rows (lists of samples, channels per pixel), filters cycling
    through all five kinds so that every unfiltering path is taken."""
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw, kind = bytearray(), 0
    for x0, y0, dx, dy in passes:
        prev = None
        for y in range(y0, len(rows), dy):
            row = rows[y]
            samples = [
                s for x in range(x0, width, dx) for s in row[x * channels : (x + 1) * channels]
            ]
            if not samples:
                continue
            packed = pack_row(samples, depth)
            raw += filter_row(kind, packed, prev, bpp)
            prev, kind = packed, (kind + 1) % 5
    return bytes(raw)


def png_file(
    rows,
    width,
    colour_type,
    depth,
    interlace=False,
    before=(),
    after=(),
    idat_size=0,
    end=True,
    level=9,
):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    ihdr = struct.pack(">IIBBBBB", width, len(rows), depth, colour_type, 0, 0, int(interlace))
    data = zlib.compress(png_image_data(rows, width, channels, depth, interlace), level)
    step = idat_size or len(data)
    idats = b"".join(png_chunk(b"IDAT", data[i : i + step]) for i in range(0, len(data), step))
    return (
        PNG_SIGNATURE
        + png_chunk(b"IHDR", ihdr)
        + b"".join(before)
        + idats
        + b"".join(after)
        + (png_chunk(b"IEND", b"") if end else b"")
    )


def rows_of(image, scale=1):
    """Sample rows of a PIL image (8-bit modes), each sample times scale."""
    width, data = image.size[0], list(image.getdata())
    channels = len(image.getbands())
    flat = [v for px in data for v in (px if channels > 1 else (px,))]
    n = width * channels
    return [[s * scale for s in flat[i : i + n]] for i in range(0, len(flat), n)]


def rows_16(image16):
    """Rows of 16-bit samples from ImageMagick's 16-bit PAM decoding of a file."""
    pam = run([CONVERT, image16, "-depth", "16", "pam:-"])
    header, _, body = pam.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.split(b"\n")[1:] if b" " in line)
    width, height, depth = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"])
    samples = struct.unpack(">%dH" % (width * height * depth), body)
    n = width * depth
    return [list(samples[i : i + n]) for i in range(0, len(samples), n)]


def text_chunks():
    return [
        png_chunk(b"tEXt", b"Comment\0Cut from the Blue Marble map"),
        png_chunk(b"zTXt", b"Description\0\0" + zlib.compress(b"Earth seen from space. " * 40)),
        png_chunk(b"iTXt", b"Title\0\0\0en\0Titel\0Die Erde"),
        png_chunk(b"iTXt", b"Author\0\1\0en\0\0" + zlib.compress("Kar\u0131n".encode() * 30)),
    ]


def srgb_profile():
    """littleCMS's sRGB profile with its creation time and profile ID zeroed, so that it is the
    same on every run."""
    icc = bytearray(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
    icc[24:36] = bytes(12)
    icc[84:100] = bytes(16)
    return bytes(icc)


def make_pngs(c, src):
    rgb, rgba, grey, small = src["rgb"], src["rgba"], src["grey"], src["small"]
    la = Image.merge("LA", (grey, rgba.getchannel("A").resize(grey.size)))
    # Every colour type and bit depth, plain and interlaced.
    for interlace in (False, True):
        tag = "-adam7" if interlace else ""
        for depth in (1, 2, 4, 8, 16):
            levels = (1 << depth) - 1
            if depth == 16:
                rows = rows_16(src["grey16"])
            else:
                rows = [[s * levels // 255 for s in r] for r in rows_of(grey)]
            c.write(f"png-grey{depth}{tag}.png", png_file(rows, grey.size[0], 0, depth, interlace))
        for depth, colours in ((1, 2), (2, 4), (4, 16), (8, 256)):
            p = rgb.quantize(colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
            plte = png_chunk(b"PLTE", bytes(p.getpalette()[: 3 * colours]))
            c.write(
                f"png-palette{depth}{tag}.png",
                png_file(rows_of(p), p.size[0], 3, depth, interlace, before=[plte]),
            )
        c.write(f"png-rgb8{tag}.png", png_file(rows_of(rgb), rgb.size[0], 2, 8, interlace))
        c.write(
            f"png-rgb16{tag}.png", png_file(rows_16(src["rgb16"]), rgb.size[0], 2, 16, interlace)
        )
        c.write(f"png-greyalpha8{tag}.png", png_file(rows_of(la), la.size[0], 4, 8, interlace))
        c.write(
            f"png-greyalpha16{tag}.png", png_file(rows_of(la, 257), la.size[0], 4, 16, interlace)
        )
        c.write(f"png-rgba8{tag}.png", png_file(rows_of(rgba), rgba.size[0], 6, 8, interlace))
        c.write(
            f"png-rgba16{tag}.png", png_file(rows_16(src["rgba16"]), rgba.size[0], 6, 16, interlace)
        )
    # Transparency chunks: a palette with alpha, a grey and an RGB key colour.
    p = rgba.quantize(64, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    palette = p.getpalette("RGBA")[: 4 * 64]
    c.write(
        "png-palette8-trns.png",
        png_file(
            rows_of(p),
            p.size[0],
            3,
            8,
            before=[
                png_chunk(b"PLTE", bytes(v for i, v in enumerate(palette) if i % 4 != 3)),
                png_chunk(b"tRNS", bytes(palette[3::4])),
            ],
        ),
    )
    c.write(
        "png-grey8-trns.png",
        png_file(
            rows_of(grey), grey.size[0], 0, 8, before=[png_chunk(b"tRNS", struct.pack(">H", 60))]
        ),
    )
    key = rgb.getpixel((10, 10))
    c.write(
        "png-rgb8-trns.png",
        png_file(
            rows_of(rgb), rgb.size[0], 2, 8, before=[png_chunk(b"tRNS", struct.pack(">HHH", *key))]
        ),
    )
    # Chunk layouts.
    icc = srgb_profile()
    ancillary = [
        png_chunk(b"gAMA", struct.pack(">I", 45455)),
        png_chunk(b"sRGB", b"\0"),
        png_chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1)),
        png_chunk(b"sBIT", b"\x08\x08\x08"),
        png_chunk(b"bKGD", struct.pack(">HHH", 0, 0, 0)),
        png_chunk(b"tIME", struct.pack(">HBBBBB", 2012, 1, 2, 3, 4, 5)),
    ]
    rows, width = rows_of(rgb), rgb.size[0]
    c.write("png-text-chunks.png", png_file(rows, width, 2, 8, before=text_chunks()))
    c.write("png-text-after-idat.png", png_file(rows, width, 2, 8, after=text_chunks()))
    c.write(
        "png-iccp.png",
        png_file(rows, width, 2, 8, before=[png_chunk(b"iCCP", b"sRGB\0\0" + zlib.compress(icc))]),
    )
    c.write("png-ancillary.png", png_file(rows, width, 2, 8, before=ancillary))
    c.write(
        "png-exif-orientation-6.png",
        png_file(rows, width, 2, 8, before=[png_chunk(b"eXIf", exif_tiff(6))]),
    )
    c.write(
        "png-private-chunks.png",
        png_file(
            rows,
            width,
            2,
            8,
            before=[png_chunk(b"prVt", b"x" * 100), png_chunk(b"zzZz", b"")],
            after=[png_chunk(b"laTe", b"y")],
        ),
    )
    c.write("png-split-idat-1.png", png_file(rows, width, 2, 8, idat_size=1))
    c.write("png-split-idat-997.png", png_file(rows, width, 2, 8, idat_size=997))
    c.write("png-stored.png", png_file(rows, width, 2, 8, level=0))
    c.write("png-no-iend.png", png_file(rows, width, 2, 8, end=False))
    c.write("png-no-iend-adam7.png", png_file(rows_of(rgba), rgba.size[0], 6, 8, True, end=False))
    # Shapes: one pixel, one row, one column.
    for name, box in (("1x1", (5, 5, 6, 6)), ("1x150", (7, 0, 8, 150)), ("300x1", (0, 9, 300, 10))):
        piece = rgb.crop(box)
        c.write(f"png-rgb8-{name}.png", png_file(rows_of(piece), piece.size[0], 2, 8))
        c.write(f"png-rgb8-{name}-adam7.png", png_file(rows_of(piece), piece.size[0], 2, 8, True))
    # Other encoders' own choices: ImageMagick (gAMA, cHRM, bKGD, its filters), PIL, netpbm.
    run(
        [
            CONVERT,
            src["rgb_path"],
            "-define",
            "png:exclude-chunk=date,time",
            c.path("png-imagemagick-rgb.png"),
        ]
    )
    run(
        [
            CONVERT,
            src["rgba_path"],
            "-define",
            "png:exclude-chunk=date,time",
            c.path("png-imagemagick-rgba.png"),
        ]
    )
    run(
        [
            CONVERT,
            src["rgb_path"],
            "-colors",
            "50",
            "-define",
            "png:exclude-chunk=date,time",
            c.path("png-imagemagick-palette.png"),
        ]
    )
    run(
        [
            CONVERT,
            src["rgb_path"],
            "-interlace",
            "PNG",
            "-define",
            "png:exclude-chunk=date,time",
            c.path("png-imagemagick-interlaced.png"),
        ]
    )
    rgb.save(c.path("png-pil-rgb.png"))
    rgba.save(c.path("png-pil-rgba.png"), optimize=True)
    rgb.quantize(16).save(c.path("png-pil-palette4.png"), bits=4)
    info = PngImagePlugin.PngInfo()
    info.add_text("Software", "corpus")
    info.add_text("Comment", "compressed" * 50, zip=True)
    small.save(c.path("png-pil-text.png"), pnginfo=info, icc_profile=icc, dpi=(72, 72))
    with open(c.path("png-netpbm-rgb.png"), "wb") as f:
        f.write(run(["pnmtopng"], stdin=open(src["rgb_ppm"], "rb").read()))
    with open(c.path("png-netpbm-grey2.png"), "wb") as f:
        f.write(
            run(
                ["pnmtopng"], stdin=run(["pamdepth", "3"], stdin=open(src["grey_pgm"], "rb").read())
            )
        )
    with open(c.path("png-netpbm-interlaced.png"), "wb") as f:
        f.write(run(["pnmtopng", "-interlace"], stdin=open(src["rgb_ppm"], "rb").read()))


# Every legal combination of colour type and bit depth with PLTE (a suggested palette for RGB and
# RGBA), tRNS, gAMA (1/2.2 and 1.0), sBIT and interlacing, the ancillary chunks in either of their
# legal orders: gAMA and sBIT before PLTE, tRNS after it; without PLTE, tRNS first or last.
PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
PNG_GAMMAS = {"": None, "-gama045": 45455, "-gama100": 100000}


def kind_samples(image, alpha, colour_type, depth):
    """Rows of samples of the small Earth for a colour type and depth: grey or RGB scaled to the
    depth, 16-bit samples with a low byte of their own, alpha from the glow."""
    source = image.convert("L") if colour_type in (0, 4) else image
    rows = rows_of(source)
    if colour_type in (4, 6):
        a = rows_of(alpha)
        step = 1 if colour_type == 4 else 3
        rows = [
            [v for x in range(len(ra)) for v in r[x * step : (x + 1) * step] + [ra[x]]]
            for r, ra in zip(rows, a)
        ]
    if depth == 16:
        return [[v << 8 | (v ^ 0x5A) for v in r] for r in rows]
    return [[v * ((1 << depth) - 1) // 255 for v in r] for r in rows]


def kind_chunks(colour_type, depth, rows, image, plte, trns, gamma, sbit, reversed_order):
    """The chunks between IHDR and IDAT, and the rows (a palette image's indices)."""
    gama = [png_chunk(b"gAMA", struct.pack(">I", gamma))] if gamma else []
    significant = 5 if colour_type == 3 else 12 if depth == 16 else max(1, depth - 2)
    sbit_bytes = {0: 1, 2: 3, 3: 3, 4: 2, 6: 4}[colour_type]
    bits = [png_chunk(b"sBIT", bytes([significant] * sbit_bytes))] if sbit else []
    before = (bits + gama) if reversed_order else (gama + bits)
    palette, transparency = [], []
    if colour_type == 3:
        colours = 1 << depth
        p = image.quantize(colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        rows = rows_of(p)
        entries = bytes(p.getpalette()[: 3 * colours]).ljust(3 * colours, b"\0")
        palette = [png_chunk(b"PLTE", entries)]
        if trns:  # alpha for the first half of the entries, the rest opaque
            alphas = bytes((i * 37) % 256 for i in range(colours // 2 or 1))
            transparency = [png_chunk(b"tRNS", alphas)]
    elif plte:
        q = image.quantize(16, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        palette = [png_chunk(b"PLTE", bytes(q.getpalette()[:48]))]
    if trns and colour_type == 0:
        transparency = [png_chunk(b"tRNS", struct.pack(">H", rows[3][5]))]
    elif trns and colour_type == 2:
        transparency = [png_chunk(b"tRNS", struct.pack(">HHH", *rows[3][15:18]))]
    if palette:
        return before + palette + transparency, rows
    return (transparency + before if reversed_order else before + transparency), rows


def make_png_kinds(c, src):
    image = src["small"]
    alpha = src["rgba"].getchannel("A").resize(image.size)
    for colour_type, depths in PNG_DEPTHS.items():
        for depth in depths:
            rows = kind_samples(image, alpha, colour_type, depth)
            for plte in (False, True) if colour_type in (2, 6) else (colour_type == 3,):
                for trns in (False, True) if colour_type in (0, 2, 3) else (False,):
                    for gamma_tag, gamma in PNG_GAMMAS.items():
                        for sbit in (False, True):
                            ancillary = bool(gamma) + sbit + trns
                            for reversed_order in (False, True) if ancillary >= 2 else (False,):
                                chunks, pixels = kind_chunks(colour_type, depth, rows, image, plte,
                                                             trns, gamma, sbit, reversed_order)
                                for interlace in (False, True):
                                    name = (
                                        f"png-kind-c{colour_type}-d{depth}"
                                        + ("-plte" if plte and colour_type != 3 else "")
                                        + ("-trns" if trns else "")
                                        + gamma_tag
                                        + ("-sbit" if sbit else "")
                                        + ("-reversed" if reversed_order else "")
                                        + ("-adam7" if interlace else "")
                                        + ".png"
                                    )
                                    c.write(name, png_file(pixels, image.size[0], colour_type,
                                                           depth, interlace, before=chunks))


def enlarge_earth(src, percent, path, *options):
    """The Earth map enlarged by pixel replication, which compresses well."""
    run([CONVERT, src["earth"], "-filter", "point", "-resize", f"{percent}%", *options, path])


def make_large_pngs(c, src):
    png = ["-define", "png:exclude-chunk=date,time"]
    enlarge_earth(
        src, 800, c.path("png-large-16384x8192.png"), *png, "-define", "png:compression-level=9"
    )
    # 8192x4096 stored without compression: 96 MiB.
    enlarge_earth(
        src,
        400,
        c.path("png-large-8192x4096-stored.png"),
        *png,
        "-define",
        "png:compression-level=0",
        "-define",
        "png:compression-filter=0",
    )
    for width in (16384, 16385):
        run(
            [
                CONVERT,
                src["earth"],
                "-crop",
                "2048x4+0+510",
                "+repage",
                "-resize",
                f"{width}x4!",
                *png,
                c.path(f"png-{width}x4.png"),
            ]
        )


# ---------------------------------------------------------------- JPEG


def cjpeg(c, name, ppm, *options):
    with open(c.path(name), "wb") as f:
        f.write(run(["cjpeg", *options, ppm]))


def jpegtran(c, name, jpeg, *options):
    with open(c.path(name), "wb") as f:
        f.write(run(["jpegtran", *options, jpeg]))


def jpeg_segments(data):
    """(offset, marker) of each marker segment from SOI up to the first SOS."""
    out, pos = [], 2
    while pos < len(data):
        marker = data[pos + 1]
        out.append((pos, marker))
        if marker == 0xDA:
            break
        pos += 2 + struct.unpack(">H", data[pos + 2 : pos + 4])[0]
    return out


def insert_before_sof(data, segment):
    pos = next(p for p, m in jpeg_segments(data) if 0xC0 <= m <= 0xC2)
    return data[:pos] + segment + data[pos:]


def app_segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def exif_tiff(orientation):
    # A little-endian TIFF header with one IFD: the Orientation tag (1 top-left, as most cameras
    # write it; 3 turned half a turn; 6 a quarter turn), which the library does not apply.
    ifd = struct.pack("<H", 1) + struct.pack("<HHII", 0x0112, 3, 1, orientation)
    return b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0)


def exif_payload(orientation=1):
    return b"Exif\0\0" + exif_tiff(orientation)


def scan_script(components, bands, refinements):
    """A valid progressive script: the DC of all components first at Al=refinements, then each
    (component, Ss, Se) band first at Al=refinements, then everything refined one bit at a time."""
    every = ",".join(str(i) for i in range(components))
    lines = [f"{every}: 0 0 0 {refinements};"]
    lines += [f"{comp}: {ss} {se} 0 {refinements};" for comp, ss, se in bands]
    for al in range(refinements - 1, -1, -1):
        lines.append(f"{every}: 0 0 {al + 1} {al};")
        lines += [f"{comp}: {ss} {se} {al + 1} {al};" for comp, ss, se in bands]
    return "\n".join(lines) + "\n"


SCAN_UNIT_END = re.compile(rb"\xff[^\x00\xd0-\xd7]")


def scan_units(jpeg):
    """Each scan of a JPEG with the table segments before it, and the scan's Ss."""
    units, pos = [], jpeg_segments(jpeg)[-1][0]
    start = pos
    while jpeg[pos + 1] != 0xD9:
        length = struct.unpack(">H", jpeg[pos + 2 : pos + 4])[0]
        if jpeg[pos + 1] != 0xDA:
            pos += 2 + length
            continue
        ss = jpeg[pos + 5 + 2 * jpeg[pos + 4]]
        pos = SCAN_UNIT_END.search(jpeg, pos + 2 + length).start()
        units.append((jpeg[start:pos], ss))
        start = pos
    return units


def many_scan_jpeg(c, image, components, refinements, coefficients):
    """A progressive JPEG with one band per AC coefficient, each refined bit by bit. cjpeg takes
    scripts of at most 100 scans, so the image is encoded with several scripts, each starting
    with the DC scans and going on with its share of the bands, and the AC scans of all are put
    together after the first: the same image, quantised alike, gives the same coefficients."""
    bands = [(comp, k, k) for comp in range(components) for k in coefficients]
    per_script = 100 // (refinements + 1) - 1
    parts = []
    for i in range(0, len(bands), per_script):
        script = write_script(
            c, "part.txt", scan_script(components, bands[i : i + per_script], refinements)
        )
        parts.append(run(["cjpeg", "-progressive", "-scans", script, image]))
    first = parts[0]
    extra = b"".join(unit for part in parts[1:] for unit, ss in scan_units(part) if ss > 0)
    jpeg = first[: first.rindex(b"\xff\xd9")] + extra + b"\xff\xd9"
    return jpeg, (refinements + 1) * (1 + len(bands))


def write_script(c, name, text):
    path = c.tmp(name)
    with open(path, "w") as f:
        f.write(text)
    return path


def cmyk_with_black(rgb):
    """The image as CMYK with full grey component replacement: K = 1 - max(R, G, B)."""
    bands = []
    for r, g, b in rgb.getdata():
        k = 255 - max(r, g, b)
        scale = 255 - k or 1
        bands.append(tuple((255 - v - k) * 255 // scale for v in (r, g, b)) + (k,))
    image = Image.new("CMYK", rgb.size)
    image.putdata(bands)
    return image


def make_jpegs(c, src):
    ppm, grey, big = src["rgb_ppm"], src["grey_pgm"], src["mid_ppm"]
    for q in (30, 75, 95, 100):
        cjpeg(c, f"jpeg-baseline-q{q}.jpg", ppm, "-quality", str(q))
    cjpeg(c, "jpeg-optimize.jpg", ppm, "-optimize")
    cjpeg(c, "jpeg-progressive.jpg", ppm, "-progressive")
    cjpeg(c, "jpeg-progressive-mid.jpg", big, "-progressive")
    cjpeg(c, "jpeg-arithmetic.jpg", ppm, "-arithmetic")
    cjpeg(c, "jpeg-arithmetic-progressive.jpg", ppm, "-arithmetic", "-progressive")
    for restart in ("1", "3", "1B", "7B"):
        cjpeg(c, f"jpeg-restart-{restart}.jpg", ppm, "-restart", restart)
    cjpeg(c, "jpeg-restart-progressive.jpg", ppm, "-restart", "2", "-progressive")
    for sample in ("1x1", "2x1", "1x2", "4x1", "1x4", "4x2", "2x2,1x2,2x1", "1x1,2x2,1x1"):
        cjpeg(c, f"jpeg-sample-{sample.replace(',', '_')}.jpg", ppm, "-sample", sample)
    cjpeg(c, "jpeg-grey.jpg", grey)
    cjpeg(c, "jpeg-grey-from-colour.jpg", ppm, "-grayscale")
    cjpeg(c, "jpeg-grey-progressive.jpg", grey, "-progressive")
    cjpeg(c, "jpeg-grey-arithmetic.jpg", grey, "-arithmetic")
    cjpeg(c, "jpeg-rgb-no-transform.jpg", ppm, "-rgb")
    cjpeg(c, "jpeg-12-smooth.jpg", ppm, "-smooth", "30")
    for dct in ("fast", "float"):
        cjpeg(c, f"jpeg-dct-{dct}.jpg", ppm, "-dct", dct)
    spectral = [(comp, ss, se) for comp in range(3) for ss, se in ((1, 5), (6, 20), (21, 63))]
    for name, image, script in (
        ("spectral", ppm, scan_script(3, spectral, 0)),
        ("approximation", ppm, scan_script(3, [(comp, 1, 63) for comp in range(3)], 3)),
        (
            "97-scans",
            ppm,
            scan_script(3, [(comp, k, k) for comp in range(3) for k in range(1, 33)], 0),
        ),
        ("grey-100-scans", grey, scan_script(1, [(0, k, k) for k in range(1, 50)], 1)),
    ):
        cjpeg(c, f"jpeg-scans-{name}.jpg", image, "-scans", write_script(c, name + ".txt", script))
    # Odd shapes.
    for name, geometry in (
        ("1x1", "1x1+3+3"),
        ("17x9", "17x9+40+20"),
        ("1x200", "1x200+5+0"),
        ("250x1", "250x1+0+5"),
    ):
        piece = c.tmp(f"piece-{name}.ppm")
        run([CONVERT, src["earth"], "-crop", geometry, "+repage", piece])
        cjpeg(c, f"jpeg-{name}.jpg", piece)
        cjpeg(c, f"jpeg-{name}-progressive.jpg", piece, "-progressive", "-sample", "2x2")
    # Segments before the frame: comments, EXIF, ICC, XMP, an Adobe marker on a YCbCr image.
    base = run(["cjpeg", ppm])
    icc = srgb_profile()
    segments = {
        "comment": app_segment(0xFE, b"A comment before the frame"),
        "exif": app_segment(0xE1, exif_payload()),
        "exif-orientation-3": app_segment(0xE1, exif_payload(3)),
        "exif-orientation-6": app_segment(0xE1, exif_payload(6)),
        "icc": app_segment(0xE2, b"ICC_PROFILE\0\1\1" + icc),
        "xmp": app_segment(
            0xE1, b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"
        ),
        "adobe-ycc": app_segment(0xEE, b"Adobe\0\x64\0\0\0\0\1"),
        "app15": app_segment(0xEF, bytes(range(256)) * 100),
    }
    for name, segment in segments.items():
        c.write(f"jpeg-segment-{name}.jpg", insert_before_sof(base, segment))
    c.write("jpeg-segments-all.jpg", insert_before_sof(base, b"".join(segments.values())))
    # Fill bytes (0xff) before markers, which the format allows, and stray bytes, which it does
    # not but decoders skip with a warning.
    sof = next(p for p, m in jpeg_segments(base) if m == 0xC0)
    c.write("jpeg-fill-bytes.jpg", base[:sof] + b"\xff" * 7 + base[sof:])
    sos = next(p for p, m in jpeg_segments(base) if m == 0xDA)
    c.write("jpeg-stray-bytes.jpg", base[:sos] + b"\x00\x42\x17" + base[sos:])
    eoi = base.rindex(b"\xff\xd9")
    c.write("jpeg-trailing-garbage.jpg", base + b"\0" * 100)
    c.write("jpeg-fill-before-eoi.jpg", base[:eoi] + b"\xff" * 3 + base[eoi:])
    # jpegtran's lossless rewrites.
    jpegtran(c, "jpeg-jpegtran-optimize.jpg", c.tmp("mid.jpg"), "-optimize", "-copy", "all")
    jpegtran(c, "jpeg-jpegtran-arithmetic.jpg", c.tmp("mid.jpg"), "-arithmetic")
    jpegtran(c, "jpeg-jpegtran-restart.jpg", c.tmp("mid.jpg"), "-restart", "1")
    jpegtran(c, "jpeg-jpegtran-grayscale.jpg", c.tmp("mid.jpg"), "-grayscale")
    # CMYK and YCCK, with ImageMagick's Adobe marker; other encoders.
    # ImageMagick writes CMYK as YCCK (Adobe transform 2), whatever jpeg:colorspace says; PIL
    # writes CMYK as it is (transform 0). PIL's own RGB to CMYK conversion leaves K at 0, so the
    # CMYK image with a real black is computed here.
    for name, options in (("", []), ("-progressive", ["-interlace", "JPEG"])):
        run(
            [
                CONVERT,
                src["rgb_path"],
                "-colorspace",
                "CMYK",
                *options,
                c.path(f"jpeg-imagemagick-ycck{name}.jpg"),
            ]
        )
    cmyk = cmyk_with_black(src["rgb"])
    cmyk.save(c.path("jpeg-pil-cmyk.jpg"), quality=90)
    cmyk.save(c.path("jpeg-pil-cmyk-progressive.jpg"), quality=90, progressive=True)
    src["rgb"].convert("CMYK").save(c.path("jpeg-pil-cmyk-no-black.jpg"))
    run([CONVERT, src["rgb_path"], "-quality", "85", c.path("jpeg-imagemagick.jpg")])
    run(
        [
            CONVERT,
            src["rgb_path"],
            "-interlace",
            "JPEG",
            "-sampling-factor",
            "1x1",
            c.path("jpeg-imagemagick-progressive.jpg"),
        ]
    )
    run([CONVERT, src["grey_pgm"], c.path("jpeg-imagemagick-grey.jpg")])
    src["rgb"].save(c.path("jpeg-pil.jpg"), quality=90)
    src["rgb"].save(
        c.path("jpeg-pil-progressive.jpg"), progressive=True, optimize=True, subsampling=1
    )
    src["rgb"].save(c.path("jpeg-pil-exif.jpg"), exif=exif_payload())
    src["grey"].save(c.path("jpeg-pil-grey.jpg"), quality=90)
    # Names in capitals and the other extension.
    cjpeg(c, "JPEG-UPPER-CASE.JPG", ppm)
    cjpeg(c, "jpeg-extension.jpeg", ppm)


def make_large_jpegs(c, src):
    large = c.tmp("large.ppm")
    run([CONVERT, src["earth"], "-resize", "800%", large])
    cjpeg(c, "jpeg-large-16384x8192.jpg", large, "-quality", "85")
    cjpeg(c, "jpeg-large-16384x8192-progressive.jpg", large, "-progressive")
    os.remove(large)


# ---------------------------------------------------------------- TGA, written here byte by byte


def tga_header(image_type, width, height, bits, descriptor, id_field=b"", cmap=(0, 0, 0, 0)):
    has_map, first, length, entry_bits = cmap
    return (
        struct.pack(
            "<BBBHHBHHHHBB",
            len(id_field),
            has_map,
            image_type,
            first,
            length,
            entry_bits,
            0,
            0,
            width,
            height,
            bits,
            descriptor,
        )
        + id_field
    )


def rle_encode(pixels):
    """TGA run-length packets over a list of pixel byte strings, runs and raw packets of at most
    128 pixels, crossing rows as most encoders do."""
    out, i = bytearray(), 0
    while i < len(pixels):
        run_length = 1
        while (
            i + run_length < len(pixels)
            and run_length < 128
            and pixels[i + run_length] == pixels[i]
        ):
            run_length += 1
        if run_length > 1:
            out += bytes([0x80 | (run_length - 1)]) + pixels[i]
            i += run_length
            continue
        start = i
        while (
            i < len(pixels)
            and i - start < 128
            and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i])
        ):
            i += 1
        out += bytes([i - start - 1]) + b"".join(pixels[start:i])
    return bytes(out)


def ordered(rows, origin):
    """Rows (top first) of pixels (left first) in the file order of a TGA origin."""
    if origin in ("bottom-left", "bottom-right"):
        rows = rows[::-1]
    if origin in ("top-right", "bottom-right"):
        rows = [r[::-1] for r in rows]
    return [px for r in rows for px in r]


ORIGIN_BITS = {"bottom-left": 0x00, "bottom-right": 0x10, "top-left": 0x20, "top-right": 0x30}


def pixel_rows(image, encode):
    width = image.size[0]
    data = [encode(p) for p in image.getdata()]
    return [data[i : i + width] for i in range(0, len(data), width)]


def rgb555(p, alpha_bit=True):
    r, g, b = p[:3]
    a = (p[3] >= 128) if len(p) > 3 else 1
    v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3) | (a << 15 if alpha_bit else 0)
    return struct.pack("<H", v)


def tga_file(
    image_type,
    image,
    bits,
    encode,
    origin="bottom-left",
    alpha_bits=0,
    rle=False,
    id_field=b"",
    cmap=None,
    footer=False,
):
    rows = pixel_rows(image, encode)
    pixels = ordered(rows, origin)
    data = rle_encode(pixels) if rle else b"".join(pixels)
    cmap_header, cmap_data = (0, 0, 0, 0), b""
    if cmap:
        first, entries, entry_bits = cmap
        cmap_header = (1, first, len(entries), entry_bits)
        cmap_data = b"".join(entries)
    head = tga_header(
        image_type,
        image.size[0],
        image.size[1],
        bits,
        ORIGIN_BITS[origin] | alpha_bits,
        id_field,
        cmap_header,
    )
    tail = b"\0" * 8 + b"TRUEVISION-XFILE.\0" if footer else b""
    return head + cmap_data + data + tail


def bgr(p):
    return bytes([p[2], p[1], p[0]])


def bgra(p):
    return bytes([p[2], p[1], p[0], p[3]])


def make_tgas(c, src):
    rgb, rgba, grey = src["rgb"], src["rgba"], src["grey"]
    la = Image.merge("LA", (grey, rgba.getchannel("A").resize(grey.size)))
    for rle in (False, True):
        t = "rle" if rle else "raw"
        for origin in ORIGIN_BITS:
            c.write(
                f"tga-{t}-rgb24-{origin}.tga",
                tga_file(10 if rle else 2, rgb, 24, bgr, origin, rle=rle),
            )
            c.write(
                f"tga-{t}-rgba32-{origin}.tga",
                tga_file(10 if rle else 2, rgba, 32, bgra, origin, 8, rle=rle),
            )
            c.write(
                f"tga-{t}-grey8-{origin}.tga",
                tga_file(11 if rle else 3, grey, 8, lambda p: bytes([p]), origin, rle=rle),
            )
        c.write(
            f"tga-{t}-rgb15.tga",
            tga_file(10 if rle else 2, rgb, 15, lambda p: rgb555(p, False), rle=rle),
        )
        c.write(f"tga-{t}-rgb16.tga", tga_file(10 if rle else 2, rgb, 16, rgb555, rle=rle))
        c.write(
            f"tga-{t}-rgba16-alpha-bit.tga",
            tga_file(10 if rle else 2, rgba, 16, rgb555, alpha_bits=1, rle=rle),
        )
        c.write(
            f"tga-{t}-greyalpha16.tga",
            tga_file(11 if rle else 3, la, 16, bytes, alpha_bits=8, rle=rle),
        )
        c.write(
            f"tga-{t}-rgb24-id-footer.tga",
            tga_file(10 if rle else 2, rgb, 24, bgr, id_field=b"sky" * 20, rle=rle, footer=True),
        )
        c.write(
            f"tga-{t}-rgb32-no-alpha-bits.tga",
            tga_file(10 if rle else 2, rgb.convert("RGBA"), 32, bgra, rle=rle),
        )
        # True colour with an unused colour map before the pixels.
        unused = (0, [b"\x10\x20\x30"] * 16, 24)
        c.write(
            f"tga-{t}-rgb24-unused-map.tga",
            tga_file(10 if rle else 2, rgb, 24, bgr, cmap=unused, rle=rle),
        )
        # Colour-mapped: 8-bit indices, entries of 24, 32, 15 and 16 bits, every origin.
        p = rgb.quantize(200, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        colours = [tuple(p.getpalette()[3 * i : 3 * i + 3]) for i in range(200)]
        pa = rgba.quantize(200, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
        colours_a = [tuple(pa.getpalette("RGBA")[4 * i : 4 * i + 4]) for i in range(200)]
        mt = 9 if rle else 1
        index = lambda v: bytes([v])
        for origin in ORIGIN_BITS:
            c.write(
                f"tga-{t}-mapped24-{origin}.tga",
                tga_file(mt, p, 8, index, origin, rle=rle, cmap=(0, [bgr(e) for e in colours], 24)),
            )
        c.write(
            f"tga-{t}-mapped32.tga",
            tga_file(
                mt, pa, 8, index, alpha_bits=8, rle=rle, cmap=(0, [bgra(e) for e in colours_a], 32)
            ),
        )
        c.write(
            f"tga-{t}-mapped15.tga",
            tga_file(mt, p, 8, index, rle=rle, cmap=(0, [rgb555(e, False) for e in colours], 15)),
        )
        c.write(
            f"tga-{t}-mapped16.tga",
            tga_file(mt, p, 8, index, rle=rle, cmap=(0, [rgb555(e) for e in colours], 16)),
        )
        # A map whose first entry is numbered 56: index i names entry i - 56.
        c.write(
            f"tga-{t}-mapped24-first-entry-56.tga",
            tga_file(
                mt,
                p,
                8,
                lambda v: bytes([v + 56 if v < 200 else v]),
                rle=rle,
                cmap=(56, [bgr(e) for e in colours], 24),
            ),
        )
    # Other encoders: ImageMagick, PIL, netpbm.
    for name, options in (
        ("rgb", []),
        ("rle", ["-compress", "RLE"]),
        ("palette", ["-type", "Palette"]),
        ("palette-rle", ["-type", "Palette", "-compress", "RLE"]),
        ("grey", ["-type", "Grayscale"]),
        ("grey-rle", ["-type", "Grayscale", "-compress", "RLE"]),
    ):
        run([CONVERT, src["rgb_path"], *options, c.path(f"tga-imagemagick-{name}.tga")])
    run([CONVERT, src["rgba_path"], c.path("tga-imagemagick-rgba.tga")])
    run([CONVERT, src["rgba_path"], "-compress", "RLE", c.path("tga-imagemagick-rgba-rle.tga")])
    run(
        [
            CONVERT,
            src["rgb_path"],
            "-colors",
            "100",
            "-type",
            "Palette",
            c.path("tga-imagemagick-palette100.tga"),
        ]
    )
    for mode, image in (
        ("rgb", rgb),
        ("rgba", rgba),
        ("grey", grey),
        ("greyalpha", la),
        ("palette", rgb.quantize(256, method=Image.Quantize.MEDIANCUT)),
    ):
        image.save(c.path(f"tga-pil-{mode}.tga"))
        image.save(c.path(f"tga-pil-{mode}-rle.tga"), compression="tga_rle")
    rgb.save(c.path("tga-pil-rgb-top-left.tga"), orientation=1)
    ppm_bytes = open(src["rgb_ppm"], "rb").read()
    quant = run(["pnmquant", "200"], stdin=ppm_bytes)
    for name, options, data in (
        ("rgb", ["-rgb"], ppm_bytes),
        ("mapped", ["-cmap"], quant),
        ("mapped-norle", ["-cmap", "-norle"], quant),
        ("mapped16", ["-cmap16"], quant),
        ("mapped16-norle", ["-cmap16", "-norle"], quant),
        ("grey", ["-mono"], open(src["grey_pgm"], "rb").read()),
    ):
        with open(c.path(f"tga-netpbm-{name}.tga"), "wb") as f:
            f.write(
                run(
                    ["ppmtotga" if name.startswith(("rgb", "mapped")) else "pamtotga", *options],
                    stdin=data,
                )
            )


def make_large_tgas(c, src):
    enlarge_earth(src, 400, c.path("tga-large-8192x4096.tga"))


# ---------------------------------------------------------------- hostile files


def minimal_progressive_jpeg(width, height, components, adobe=None):
    """A progressive frame of any size and component count with one DC scan of no data: tiny,
    but the decoder sets up every buffer the frame declares."""
    dqt = app_segment(0xDB, b"\0" + bytes([1] * 64))
    sof = app_segment(
        0xC2,
        struct.pack(">BHHB", 8, height, width, components)
        + b"".join(bytes([i + 1, 0x11, 0]) for i in range(components)),
    )
    dht = app_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    scan_components = min(components, 4)
    sos = app_segment(
        0xDA,
        bytes([scan_components])
        + b"".join(bytes([i + 1, 0x00]) for i in range(scan_components))
        + b"\x00\x00\x00",
    )
    marker = (
        app_segment(0xEE, b"Adobe\0\x64\0\0\0\0" + bytes([adobe])) if adobe is not None else b""
    )
    return b"\xff\xd8" + marker + dqt + sof + dht + sos + b"\xff\xd9"


def repeated_scans(jpeg, copies):
    """The progressive JPEG with its last AC scan (and the tables before it) repeated: decoders
    warn about the repeated refinement and decode each copy over the whole frame."""
    eoi = jpeg.rindex(b"\xff\xd9")
    last = jpeg.rindex(b"\xff\xda")
    tables = jpeg.rfind(b"\xff\xc4", 0, last)
    start = tables if tables > jpeg.rfind(b"\xff\xda", 0, last) else last
    return jpeg[:eoi] + jpeg[start:eoi] * copies + jpeg[eoi:]


def make_hostile(c, src):
    ppm, mid = src["rgb_ppm"], src["mid_ppm"]
    # Progressive JPEGs with hundreds to thousands of valid scans.
    for image, name, components, refinements, coefficients in (
        (ppm, "crop", 3, 4, range(1, 64, 3)),
        (mid, "mid", 3, 3, range(1, 64)),
        (ppm, "crop", 3, 10, range(1, 64)),
        (mid, "mid", 3, 10, range(1, 64)),
        (src["earth_ppm"], "earth", 3, 10, range(1, 64)),
        (src["earth_ppm"], "earth", 3, 2, range(1, 64, 2)),
        (src["grey_pgm"], "crop-grey", 1, 10, range(1, 64)),
    ):
        jpeg, scans = many_scan_jpeg(c, image, components, refinements, coefficients)
        c.write(f"hostile-jpeg-{scans}-scans-{name}.jpg", jpeg)
    # A flat 8192x8192 frame with one of its scans repeated thousands of times.
    flat_jpeg = run(
        ["cjpeg", "-progressive"], stdin=b"P5 8192 8192 255\n" + b"\x80" * (8192 * 8192)
    )
    for copies in (1000, 4000):
        c.write(f"hostile-jpeg-8192-repeated-scan-{copies}.jpg", repeated_scans(flat_jpeg, copies))
    # Component counts other than 1 and 3, and a frame as big as the format allows.
    for components, size in (
        (2, 64),
        (4, 64),
        (10, 64),
        (2, 8192),
        (4, 8192),
        (10, 8192),
        (3, 16384),
    ):
        c.write(
            f"hostile-jpeg-{components}-components-{size}.jpg",
            minimal_progressive_jpeg(size, size, components),
        )
    c.write("hostile-jpeg-4-components-adobe-ycck-64.jpg", minimal_progressive_jpeg(64, 64, 4, 2))
    # PNGs with hundreds of compressed text chunks inflating to 7.9 MB each, just under libpng's
    # limit for one decompressed chunk (8 000 000 bytes), and to 8 MiB, just over it.
    tiny = src["rgb"].crop((0, 0, 16, 16))
    rows = rows_of(tiny)
    for size, label in ((7_900_000, "7.9mb"), (8 << 20, "8mib")):
        text = zlib.compress(b"\0" * size, 9)
        for count, kind in (
            (50, "ztxt"),
            (200, "ztxt"),
            (500, "ztxt"),
            (200, "itxt"),
            (200, "ztxt-after-idat"),
        ):
            if kind == "itxt":
                chunk = png_chunk(b"iTXt", b"Comment\0\1\0\0\0" + text)
            else:
                chunk = png_chunk(b"zTXt", b"Comment\0\0" + text)
            placed = {"after": [chunk] * count} if "after" in kind else {"before": [chunk] * count}
            c.write(f"hostile-png-{count}-{kind}-{label}.png", png_file(rows, 16, 2, 8, **placed))
    # 16-bit RGBA at 8192x8192: 512 MiB as the library keeps it.
    run(
        [
            CONVERT,
            src["rgba_path"],
            "-filter",
            "point",
            "-resize",
            "8192x8192!",
            "-depth",
            "16",
            "-define",
            "png:exclude-chunk=date,time",
            "-define",
            "png:color-type=6",
            c.path("hostile-png-rgba16-8192x8192.png"),
        ]
    )
    # PNGs cut inside an ancillary chunk: before the image data, and after all of it.
    whole = png_file(
        rows_of(src["rgb"]), src["rgb"].size[0], 2, 8, before=text_chunks(), after=text_chunks()
    )
    first_text = whole.index(b"zTXt")
    c.write("hostile-png-cut-in-text-before-idat.png", whole[: first_text + 20])
    last_text = whole.rindex(b"zTXt")
    c.write("hostile-png-cut-in-text-after-idat.png", whole[: last_text + 20])
    # Colour-mapped TGAs whose indices run past the map.
    p = src["rgb"].quantize(200, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    entries = [bgr(tuple(p.getpalette()[3 * i : 3 * i + 3])) for i in range(200)]
    for rle in (False, True):
        t = "rle" if rle else "raw"
        c.write(
            f"hostile-tga-{t}-index-past-map-16.tga",
            tga_file(
                9 if rle else 1, p, 8, lambda v: bytes([v]), rle=rle, cmap=(0, entries[:16], 24)
            ),
        )
        c.write(
            f"hostile-tga-{t}-index-past-map-1.tga",
            tga_file(
                9 if rle else 1, p, 8, lambda v: bytes([v]), rle=rle, cmap=(0, entries[:1], 24)
            ),
        )
        c.write(
            f"hostile-tga-{t}-index-below-first-entry.tga",
            tga_file(9 if rle else 1, p, 8, lambda v: bytes([v]), rle=rle, cmap=(100, entries, 24)),
        )
    # Cut short: a JPEG inside its scan data, a progressive one after its first scans.
    base = run(["cjpeg", ppm])
    c.write("hostile-jpeg-cut-in-scan.jpg", base[: len(base) * 2 // 3])
    prog = run(["cjpeg", "-progressive", ppm])
    c.write(
        "hostile-jpeg-progressive-cut.jpg",
        prog[: prog.index(b"\xff\xda", prog.index(b"\xff\xda") + 2) + 400],
    )


def prepare_sources(data, work):
    """Real content: a crop of the Earth map with odd sides, the same with the glow's alpha, a
    grey version, 16-bit renderings (resized at 16 bits, so the low bytes carry content), a
    mid-size map."""
    earth = os.path.join(data, "earth.jpg")
    p = lambda name: os.path.join(work, name)
    run([CONVERT, earth, "-crop", "301x157+1100+350", "+repage", p("rgb.ppm")])
    run([CONVERT, p("rgb.ppm"), "-define", "png:exclude-chunk=date,time", p("rgb.png")])
    run(
        [
            CONVERT,
            p("rgb.ppm"),
            "(",
            os.path.join(data, "shine.png"),
            "-resize",
            "301x157!",
            "-alpha",
            "extract",
            ")",
            "-compose",
            "CopyOpacity",
            "-composite",
            "-define",
            "png:exclude-chunk=date,time",
            p("rgba.png"),
        ]
    )
    run([CONVERT, p("rgb.ppm"), "-colorspace", "gray", p("grey.pgm")])
    run(
        [
            CONVERT,
            earth,
            "-crop",
            "602x314+1100+350",
            "+repage",
            "-resize",
            "301x157!",
            "-depth",
            "16",
            p("rgb16.png"),
        ]
    )
    run([CONVERT, p("rgb16.png"), "-colorspace", "gray", "-depth", "16", p("grey16.png")])
    run(
        [
            CONVERT,
            p("rgba.png"),
            "-resize",
            "99%",
            "-resize",
            "301x157!",
            "-depth",
            "16",
            p("rgba16.png"),
        ]
    )
    run([CONVERT, earth, "-resize", "640x320!", p("mid.ppm")])
    run([CONVERT, earth, p("earth.ppm")])
    run([CONVERT, earth, "-resize", "96x48!", p("small.png")])
    with open(p("mid.jpg"), "wb") as f:
        f.write(run(["cjpeg", p("mid.ppm")]))
    return {
        "earth": earth,
        "rgb_path": p("rgb.png"),
        "rgba_path": p("rgba.png"),
        "rgb_ppm": p("rgb.ppm"),
        "grey_pgm": p("grey.pgm"),
        "mid_ppm": p("mid.ppm"),
        "earth_ppm": p("earth.ppm"),
        "rgb16": p("rgb16.png"),
        "grey16": p("grey16.png"),
        "rgba16": p("rgba16.png"),
        "rgb": Image.open(p("rgb.png")).convert("RGB"),
        "rgba": Image.open(p("rgba.png")).convert("RGBA"),
        "grey": Image.open(p("grey.pgm")).convert("L"),
        "small": Image.open(p("small.png")).convert("RGB"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", required=True, help="the repository's data/ folder")
    parser.add_argument(
        "--quick", action="store_true", help="leave out the large files (16384 wide, or 96 MiB)"
    )
    parser.add_argument("dir", help="folder to write the corpus into (made if missing)")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="image-corpus-")
    try:
        c = Corpus(args.dir, work)
        src = prepare_sources(args.data, work)
        steps = [make_pngs, make_png_kinds, make_jpegs, make_tgas, make_hostile]
        if not args.quick:
            steps += [make_large_pngs, make_large_jpegs, make_large_tgas]
        for step in steps:
            step(c, src)
            print(f"{step.__name__}: {c.count} files so far", flush=True)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
