"""The library and index formats, as the peers in this folder read them.

A benchmark peer written by us: the code a user who finds wiltool slow would write in Python
(with Pillow where pictures are involved). It is no part of the editor and nothing depends on
it but bench/compare.sh, which races the peers against wiltool and checks that they do the
same job.

A library (.wil) is a 1,080-byte front part (title, image count at byte 44, palette of 256
blue-green-red-zero entries from byte 56) and the records; its index (.WIX, same base name) is
a 48-byte header (count at byte 44) and the records' offsets, from byte 48 or 52. A record's
layout is told from its header and its extent (up to the next larger offset or the end of the
file), in the order wiltool uses: compressed (16-byte header, pixel block of method 0 or 8),
16-bit, 8-bit, compressed without pixels, the 9-byte empty record.

Left out, as a script of this kind would leave them: the consistency checks wiltool makes when
it opens a pair (a damaged pair is read as far as it goes), and the rollback of an edit cut
short that wiltool plays back first.
"""

import mmap
import os
import struct

MAX_SIDE = 8192  # larger images are forged or damaged, and not decoded

INVALID, COMPRESSED, COMPRESSED_EMPTY, UNCOMPRESSED16, UNCOMPRESSED8, EMPTY = range(6)
EMPTY_KINDS = (COMPRESSED_EMPTY, EMPTY)

_HEADER = struct.Struct("<HHhhIIH")  # width, height, px, py, unused, block length, method


def index_path(library):
    """The index beside a library: same base name, extension .WIX, in any letter case."""
    folder, name = os.path.split(library)
    dot = name.rfind(".")
    base = name if dot < 0 else name[: name.find(name[dot:])]
    exact = os.path.join(folder, base + ".WIX")
    if os.path.exists(exact):
        return exact
    want = (base + ".WIX").casefold()
    for candidate in sorted(os.listdir(folder or ".")):
        if candidate.casefold() == want:
            return os.path.join(folder, candidate)
    return exact


def rounded_width(width):
    return 4 * ((8 * width + 31) // 32)


def max_block_length(width, height):
    """The longest pixel block any deflate encoder needs for these pixels (as wiltool bounds it)."""
    n = rounded_width(width) * height * 2
    return 6 + n + (n + 7) // 8 + (n + 63) // 64 + 5 + 512


class Library:
    """An open library: its palette, count, entries and the extent of every record."""

    def __init__(self, path, writable=False):
        self.path = path
        self.index = index_path(path)
        self.file = open(path, "r+b" if writable else "rb")
        self.size = os.fstat(self.file.fileno()).st_size
        front = self.file.read(1080)
        if len(front) < 1080:
            raise ValueError(f"{path} is too short to be an image library")
        self.header_count = struct.unpack_from("<i", front, 44)[0]
        self.palette = front[56:1080]  # blue, green, red, 0 per entry
        with open(self.index, "rb") as f:
            table = f.read()
        if len(table) < 48:
            raise ValueError(f"{self.index} is shorter than its header")
        count = struct.unpack_from("<i", table, 44)[0]
        self.table_start = self._table_start(table, count)
        present = max(len(table) - self.table_start, 0) // 4
        n = min(max(count, 0), present)
        self.entries = list(struct.unpack_from(f"<{n}i", table, self.table_start))
        self.count = min(max(self.header_count, 0), n)
        self.index_size = len(table)
        # First byte behind each record: the next larger entry, or the end of the file.
        distinct = sorted(set(self.entries))
        self._end = dict(zip(distinct, [min(e, self.size) for e in distinct[1:]] + [self.size]))
        self.data = mmap.mmap(self.file.fileno(), 0, access=mmap.ACCESS_READ) if self.size else b""

    @staticmethod
    def _table_start(table, count):
        def first_record(at):
            return len(table) >= at + 4 and struct.unpack_from("<i", table, at)[0] in (1080, 1084)

        if count > 0:
            at48, at52 = first_record(48), first_record(52)
            if at48 != at52:
                return 48 if at48 else 52
            return 48 if len(table) == 48 + 4 * count else 52
        return 48 if len(table) == 48 else 52

    def close(self):
        if isinstance(self.data, mmap.mmap):
            self.data.close()
        self.file.close()

    def inspect(self, n):
        """(kind, offset, size, width, height, px, py) of image n, from its header alone."""
        offset = self.entries[n]
        end = self._end.get(offset, self.size) if offset >= 0 else 0
        extent = end - offset
        if offset < 0 or extent < 8:
            return (INVALID, offset, 0, 0, 0, 0, 0)
        if extent >= 18:
            w, h, px, py, _, block, method = _HEADER.unpack_from(self.data, offset)
        else:
            head = bytes(self.data[offset:offset + extent]) + bytes(18 - extent)
            w, h, px, py, _, block, method = _HEADER.unpack(head)
            if extent < 16:
                block = -1
        compressed_size = 16 + block
        if block >= 6 and extent >= 18 and method in (0, 8) and compressed_size == extent:
            return self._signed(COMPRESSED, offset, compressed_size, w, h, px, py)
        uncompressed = w % 4 == 0  # such records always store the rounded width
        size16 = 8 + w * h * 2
        size8 = 8 + w * h
        if uncompressed and size16 == extent:
            return (UNCOMPRESSED16, offset, size16, w, h, px, py)
        if uncompressed and size8 == extent:
            return (UNCOMPRESSED8, offset, size8, w, h, px, py)
        if 0 <= block < 6 and compressed_size == extent:
            return self._signed(COMPRESSED_EMPTY, offset, compressed_size, w, h, px, py)
        if extent == 9:
            return (EMPTY, offset, 9, w, h, px, py)
        # A block that makes the record exactly its extent is a compressed record's, whatever
        # its method: read as a smaller layout it would show garbage.
        if block >= 6 and extent >= 18 and compressed_size == extent:
            return (INVALID, offset, 0, 0, 0, px, py)
        if block >= 6 and extent >= 18 and method in (0, 8) and compressed_size <= extent:
            return self._signed(COMPRESSED, offset, compressed_size, w, h, px, py)
        if uncompressed and size16 <= extent:
            return (UNCOMPRESSED16, offset, size16, w, h, px, py)
        if uncompressed and size8 <= extent:
            return (UNCOMPRESSED8, offset, size8, w, h, px, py)
        return (INVALID, offset, 0, 0, 0, px, py)

    @staticmethod
    def _signed(kind, offset, size, w, h, px, py):
        return (kind, offset, size, w - 65536 if w >= 32768 else w,
                h - 65536 if h >= 32768 else h, px, py)


def has_pixels(kind, w, h):
    return kind in (COMPRESSED, UNCOMPRESSED16, UNCOMPRESSED8) and w > 0 and h > 0


def too_large(w, h):
    return w > MAX_SIDE or h > MAX_SIDE


def structurally_decodable(kind, size, w, h):
    """Whether the record can be decoded as far as its header tells: 'pixels', 'empty' or None."""
    if kind == INVALID:
        return None
    if kind in EMPTY_KINDS:
        return "empty"
    if too_large(w, h):
        return None
    if kind == COMPRESSED:
        if w < 0 or h < 0:
            return None
        if w == 0 or h == 0:
            return "empty"
        block = size - 16
        if block > max_block_length(w, h) or w * h * 2 > block * 1040:
            return None
        return "pixels"
    return "pixels" if w > 0 and h > 0 else "empty"
