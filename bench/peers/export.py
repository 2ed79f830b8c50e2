#!/usr/bin/python3
"""export.py LIB DIR: writes every image of LIB as DIR/%06d.bmp and DIR/Placements/%06d.txt.

A benchmark peer written by us, not part of the editor: what a user who finds `wiltool export`
slow would write in Python with zlib and Pillow. bench/compare.sh times it against
`wiltool export LIB DIR` and checks that both write the same files, byte for byte.

Each image becomes a 16-bit RGB565 Windows bitmap (66-byte header with the three colour masks,
rows bottom first, each padded to 4 bytes with zeros), and a zero-byte file when it has no
pixels, cannot be decoded or is larger than 8192 x 8192; its placement file holds px CR LF py
CR LF.

Known differences from wiltool: files are written in place (wiltool writes each one beside its
target and renames it over, so a link planted in the folder is replaced, not written through);
existing files or a placements folder whose names differ only in letter case are not reused;
nothing is reported about images that could not be decoded.
"""

import os
import struct
import sys
import zlib

from PIL import Image

import wilformat as wf

_BMP = struct.Struct("<2sIIIIiiHHIIiiIIIII")


def bitmap_header(width, height, row_bytes):
    image_size = row_bytes * height
    return _BMP.pack(b"BM", 66 + image_size, 0, 66, 40, width, height, 1, 16, 3, image_size,
                     0, 0, 0, 0, 0xF800, 0x07E0, 0x001F)


def rows_to_bitmap(sequence, width, height, stride):
    """Header and rows of the bitmap of a pixel sequence whose rows are `stride` bytes."""
    row_bytes = (width * 2 + 3) // 4 * 4
    if width % 4 == 0:  # rows of the rounded width are already bitmap rows
        return bitmap_header(width, height, row_bytes), sequence
    # Pillow re-strides the rows and fills the padding with zeros in one call.
    im = Image.frombuffer("L", (width * 2, height), sequence, "raw", "L", stride, 1)
    return bitmap_header(width, height, row_bytes), im.tobytes("raw", "L", row_bytes, 1)


def compressed_bitmap(data, offset, size, w, h):
    block = data[offset + 16:offset + size]
    method = block[0] | block[1] << 8
    want = w * h * 2
    stride = wf.rounded_width(w) * 2
    if method == 0:
        pixels = bytes(block[6:6 + want])
    else:
        inflater = zlib.decompressobj(-15)
        pixels = inflater.decompress(block[6:], want)
    # What the stream does not hold stays black, up to whole rows of the rounded width.
    full = stride * h
    if len(pixels) < full:
        pixels += bytes(full - len(pixels))
    elif len(pixels) > full:
        pixels = pixels[:full]
    return rows_to_bitmap(pixels, w, h, stride)


def palette_tables(palette):
    lo = bytearray(256)
    hi = bytearray(256)
    for i in range(256):
        b, g, r = palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]
        v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
        lo[i], hi[i] = v & 0xFF, v >> 8
    return bytes(lo), bytes(hi)


def export(library_path, folder):
    lib = wf.Library(library_path)
    os.makedirs(folder, exist_ok=True)
    placements = os.path.join(folder, "Placements")
    os.makedirs(placements, exist_ok=True)
    data = memoryview(lib.data) if lib.size else b""
    lo, hi = palette_tables(lib.palette)
    for n in range(lib.count):
        kind, offset, size, w, h, px, py = lib.inspect(n)
        what = wf.structurally_decodable(kind, size, w, h)
        out = (b"", b"")  # header and rows, written without joining them first
        if what == "pixels":
            try:
                if kind == wf.COMPRESSED:
                    out = compressed_bitmap(data, offset, size, w, h)
                elif kind == wf.UNCOMPRESSED16:
                    out = bitmap_header(w, h, w * 2), data[offset + 8:offset + 8 + w * h * 2]
                else:  # palette indices, mapped to RGB565 through the library palette
                    indices = bytes(data[offset + size - w * h:offset + size])
                    pixels = bytearray(2 * w * h)
                    pixels[0::2] = indices.translate(lo)
                    pixels[1::2] = indices.translate(hi)
                    out = bitmap_header(w, h, w * 2), pixels
            except zlib.error:
                out = (b"", b"")
        name = "%06d" % n
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(out[0])
            f.write(out[1])
        with open(os.path.join(placements, name + ".txt"), "wb") as f:
            f.write(b"%d\r\n%d\r\n" % (px, py))
    if isinstance(data, memoryview):
        data.release()
    lib.close()
    print(f"exported {lib.count} image(s) to {folder}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: export.py LIB DIR")
    export(sys.argv[1], sys.argv[2])
