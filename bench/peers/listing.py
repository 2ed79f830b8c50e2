#!/usr/bin/python3
"""listing.py LIB: prints what `wiltool info LIB --list` prints, from the record headers alone.

A benchmark peer written by us, not part of the editor: what a user who finds wiltool slow
would write in Python to list a library. bench/compare.sh times it against
`wiltool info LIB --list` and checks that both print the same lines.

After four lines of counts and layout, one line per image: number, width, height, px, py and
record offset, tab-separated; "N<tab>undecodable<tab>offset" for a record that cannot be
decoded; "N<tab>too large<tab>offset<tab>W x H pixels: ..." for one beyond 8192 x 8192.

No pixel is inflated: a record counts as undecodable when its header and extent say so (no
layout fits its extent, an unknown method word, a negative size, a pixel block longer than any
deflate stream of its pixels). Known difference: a block whose deflate data is damaged is
listed with its size, where a wiltool that inflates to list would call it undecodable.
"""

import sys

import wilformat as wf


def listing(path):
    lib = wf.Library(path)
    lines = [f"images: {lib.count}", "filetype: 0", "offset: 0", f"table: {lib.table_start}"]
    inspect = lib.inspect
    for n in range(lib.count):
        kind, offset, size, w, h, px, py = inspect(n)
        if wf.has_pixels(kind, w, h) and wf.too_large(w, h):
            lines.append(f"{n}\ttoo large\t{offset}\t{w} x {h} pixels: beyond the limit of "
                         f"{wf.MAX_SIDE} x {wf.MAX_SIDE}")
            continue
        what = wf.structurally_decodable(kind, size, w, h)
        if what is None:
            lines.append(f"{n}\tundecodable\t{offset}")
        elif what == "empty":
            lines.append(f"{n}\t0\t0\t{px}\t{py}\t{offset}")
        else:
            lines.append(f"{n}\t{w}\t{h}\t{px}\t{py}\t{offset}")
    lib.close()
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: listing.py LIB")
    listing(sys.argv[1])
