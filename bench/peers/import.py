#!/usr/bin/python3
"""import.py LIB DIR: appends every picture of the picture folder DIR to LIB, with its placement.

A benchmark peer written by us, not part of the editor: what a user who finds
`wiltool import LIB DIR --append` slow would write in Python with Pillow. bench/compare.sh times
the two against each other and checks that they append the same records, and that the library
this one writes passes `wiltool check`.

The pictures are DIR's files named *.bmp in any letter case (hidden ones left out), in name
order without regard to case; each one's placement comes from DIR/Placements/NAME.txt (px and
py on the first two lines; (0, 0) when there is no such file). Each picture becomes an 8-bit
record behind the last one: width rounded up to a multiple of 4 (the added columns black),
height, px, py, then the palette indices bottom row first. A zero-byte picture (how an image
without pixels is exported) becomes the 9-byte empty record. The offsets go behind the index's
last entry, and both counts (byte 44 of each file) are set to the new count.

Known differences from wiltool:
- The palette mapping is Pillow's `quantize` to the library palette, without dithering. It is
  approximate: Pillow looks colours up in a coarse cache of the colour cube, where wiltool
  finds the exact nearest entry (squared distance, ties to the lowest index). So the records'
  headers, sizes and offsets are the same, their indices mostly but not all.
- No rollback journal, no edit lock, nothing flushed to the disk, no check that the pair holds
  together before it is written: a crash midway can leave the pair half changed, where wiltool
  puts it back as it was. A picture that cannot be loaded stops the run and the library is cut
  back to its old size.
- Pictures are loaded by Pillow, which may accept or refuse a damaged file where Qt does not.
"""

import os
import struct
import sys

from PIL import Image

import wilformat as wf


def lenient_integer(text):
    """The digits before the first misfit (their sign only when the whole text is a number)."""
    i, n = 0, len(text)
    while i < n and text[i] in " \t":
        i += 1
    negative = False
    if i < n and text[i] in "+-":
        negative = text[i] == "-"
        i += 1
    base = 10
    if i < n and text[i] in "$xX":
        base, i = 16, i + 1
    elif i + 1 < n and text[i] == "0" and text[i + 1] in "xX":
        base, i = 16, i + 2
    limit = 2**31 if negative else 2**31 - 1
    magnitude = digits = 0
    while i < n:
        d = "0123456789abcdef".find(text[i].lower()) if base == 16 else "0123456789".find(text[i])
        if d < 0 or magnitude * base + d > limit:
            break
        magnitude, digits, i = magnitude * base + d, digits + 1, i + 1
    if digits and i == n:
        return -magnitude if negative else magnitude
    return 0 if magnitude > 0x7FFFFFFF else magnitude


def low16(v):
    return (v + 0x8000) % 0x10000 - 0x8000


def read_placement(path):
    """(px, py) from a placement file; None when it has fewer than two lines."""
    with open(path, "rb") as f:
        text = f.read(64 * 1024)
    if text.startswith(b"\xef\xbb\xbf"):
        text = text[3:]
    lines = text.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")
    if text.endswith((b"\r", b"\n")):
        lines.pop()
    if len(lines) < 2:
        return None
    return tuple(low16(lenient_integer(line.decode("latin-1"))) for line in lines[:2])


def find_case_insensitive(folder, name, names):
    if name in names:
        return os.path.join(folder, name)
    folded = name.casefold()
    for candidate in sorted(names, key=lambda s: (s.casefold(), s)):
        if candidate.casefold() == folded:
            return os.path.join(folder, candidate)
    return None


def palette_image(palette):
    rgb = []
    for i in range(256):
        rgb += [palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]]
    image = Image.new("P", (1, 1))
    image.putpalette(rgb)
    black = min(range(256), key=lambda i: (rgb[3 * i] ** 2 + rgb[3 * i + 1] ** 2
                                           + rgb[3 * i + 2] ** 2, i))
    return image, black


def opaque_rgb(image):
    """The picture over black: translucent pixels blended, transparent ones black."""
    if image.mode in ("RGBA", "LA", "PA", "RGBa", "La") or "transparency" in image.info:
        rgba = image.convert("RGBA")
        canvas = Image.new("RGB", rgba.size, 0)
        canvas.paste(rgba, mask=rgba.getchannel("A"))
        return canvas
    return image if image.mode == "RGB" else image.convert("RGB")


def picture_record(path, px, py, palette, black):
    if os.path.getsize(path) == 0:
        return b"\x01\x00\x01\x00\x01\x00\x01\x00\x00"
    with Image.open(path) as image:
        if image.width > wf.MAX_SIDE or image.height > wf.MAX_SIDE:
            raise ValueError(f"{path}: {image.width} x {image.height} pixels: beyond the limit")
        image.load()
        mapped = opaque_rgb(image).quantize(palette=palette, dither=Image.Dither.NONE)
    width = wf.rounded_width(max(mapped.width, 1))
    if width != mapped.width:
        wider = Image.new("P", (width, mapped.height), black)
        wider.paste(mapped, (0, 0))
        mapped = wider
    return struct.pack("<HHhh", width, mapped.height, px, py) + mapped.tobytes("raw", "P", 0, -1)


def import_folder(library_path, folder):
    names = [e.name for e in os.scandir(folder) if e.is_file() and not e.name.startswith(".")]
    pictures = sorted((n for n in names if n.lower().endswith(".bmp")),
                      key=lambda s: (s.casefold(), s))
    placements_dir = find_case_insensitive(
        folder, "Placements", [e.name for e in os.scandir(folder) if e.is_dir()])
    placement_names = set(os.listdir(placements_dir)) if placements_dir else set()

    lib = wf.Library(library_path, writable=True)
    palette, black = palette_image(lib.palette)
    old_count, old_size = lib.count, lib.size
    entries = []
    position = old_size
    out = lib.file
    out.seek(position)
    try:
        for name in pictures:
            px = py = 0
            if placements_dir:
                place = find_case_insensitive(placements_dir, os.path.splitext(name)[0] + ".txt",
                                              placement_names)
                if place:
                    read = read_placement(place)
                    if read is None:
                        raise ValueError(f"{place}: fewer than two lines")
                    px, py = read
            record = picture_record(os.path.join(folder, name), px, py, palette, black)
            if position > 0x7FFFFFFF:
                raise ValueError(f"{library_path}: the library would grow beyond 2 GB")
            out.write(record)
            entries.append(position)
            position += len(record)
    except (OSError, ValueError) as e:
        out.flush()
        out.truncate(old_size)
        lib.close()
        sys.exit(str(e))
    count = struct.pack("<i", old_count + len(entries))
    out.seek(44)
    out.write(count)
    lib.close()
    entry_start = lib.table_start + 4 * old_count
    with open(lib.index, "r+b") as index:
        if entry_start > lib.index_size:
            index.seek(lib.index_size)
            index.write(bytes(entry_start - lib.index_size))
        index.seek(entry_start)
        index.write(struct.pack(f"<{len(entries)}i", *entries))
        index.truncate()
        index.seek(44)
        index.write(count)
    print(f"{old_count} image(s) before, {old_count + len(entries)} now")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: import.py LIB DIR")
    import_folder(sys.argv[1], sys.argv[2])
