#!/usr/bin/env python3
"""Packs the game's data for the page: one pack of what every page needs (the sounds, the fonts and the pictures
drawn at one scale only), and one pack per picture scale (1x, 2x, 3x), so that a page fetches the pictures of the
scale its canvas needs and no others. A pack is NAME.data, the files' bytes one after another, and NAME.json,
their paths in the page's file system with where each lies in the .data.

    web/pack.py RESOURCES FONTS_DIR OUT_DIR
"""
import json
import os
import re
import sys

SCALED = re.compile(r"^(?P<stem>.*)@(?P<scale>[23])x(?P<ext>\.[A-Za-z0-9]+)$")
PICTURE = (".png", ".jpg", ".jpeg")


def files_under(folder):
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield os.path.relpath(path, folder).replace(os.sep, "/")


def write_pack(out_dir, name, entries):
    offset = 0
    listing = []
    with open(os.path.join(out_dir, name + ".data"), "wb") as data:
        for source, target in entries:
            with open(source, "rb") as f:
                body = f.read()
            data.write(body)
            listing.append({"path": target, "offset": offset, "size": len(body)})
            offset += len(body)
    with open(os.path.join(out_dir, name + ".json"), "w") as f:
        json.dump({"files": listing, "bytes": offset}, f, separators=(",", ":"))
    return offset


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    resources, fonts, out_dir = sys.argv[1:]
    names = list(files_under(resources))
    scaled_stems = set()
    for n in names:
        m = SCALED.match(n)
        if m:
            scaled_stems.add(m.group("stem") + m.group("ext"))
    packs = {"common": [], "1x": [], "2x": [], "3x": []}
    for n in names:
        source = os.path.join(resources, n)
        target = "/kestrin/" + n
        m = SCALED.match(n)
        if m:
            packs[m.group("scale") + "x"].append((source, target))
        elif n.lower().endswith(PICTURE) and n in scaled_stems:
            packs["1x"].append((source, target))
        else:
            packs["common"].append((source, target))
    for f in sorted(os.listdir(fonts)):
        packs["common"].append((os.path.join(fonts, f), "/fonts/" + f))
    os.makedirs(out_dir, exist_ok=True)
    for name, entries in packs.items():
        size = write_pack(out_dir, "data-" + name, entries)
        print(f"web/pack.py: data-{name}: {len(entries)} files, {size} bytes")


if __name__ == "__main__":
    main()
