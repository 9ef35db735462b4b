#!/usr/bin/python3
"""Writes the renderer benchmark's page of two Indexed images over a DeviceN base, as scanned
forms printed with a spot colour come: 2552 x 664 and 2644 x 1092 samples of 8 bits, Flate
compressed, their palette of 256 entries in a DeviceN space of a spot colour and black whose tint
transform is a PostScript calculator function into DeviceRGB (the peers convert CMYK each their
own way, and the case compares the pictures before timing); each drawn about 500 points wide on a
letter page.

Usage: make_indexed_devicen_page.py FOLDER (writes FOLDER/indexed-devicen.pdf)
"""
import os
import sys
import zlib

import pikepdf

N = pikepdf.Name
D = pikepdf.Dictionary

# spot s and black k into w = 1 - k, then r = w, g = w - 0.8 s, b = w - 0.4 s
TINT_TRANSFORM = b"{ 1 exch sub exch 2 copy 0.8 mul sub 3 1 roll 0.4 mul 1 index exch sub exch 3 1 roll }"


def indices(width, height):
    """Bands and ramps of every index, as a scan's shades come."""
    rows = []
    for y in range(height):
        band = (y // 37) * 29
        rows.append(bytes((band + (x * 255) // (width - 1)) % 256 for x in range(width)))
    return b"".join(rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pdf = pikepdf.new()
    function = pdf.make_stream(TINT_TRANSFORM, FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1])
    devicen = [N.DeviceN, [N("/Spot"), N.Black], N.DeviceRGB, function]
    palette = bytes(v for i in range(256) for v in (i, (255 - i) // 3))
    space = [N.Indexed, devicen, 255, pikepdf.String(palette)]
    images = {}
    for name, (width, height) in (("Wide", (2552, 664)), ("Tall", (2644, 1092))):
        images[name] = pdf.make_stream(zlib.compress(indices(width, height), 6), Type=N.XObject, Subtype=N.Image,
                                       Width=width, Height=height, BitsPerComponent=8, ColorSpace=space,
                                       Filter=N.FlateDecode)
    content = b"q 500 0 0 130 56 620 cm /Wide Do Q q 500 0 0 206 56 380 cm /Tall Do Q"
    pdf.pages.append(pikepdf.Page(D(Type=N.Page, MediaBox=[0, 0, 612, 792], Contents=pdf.make_stream(content),
                                    Resources=D(XObject=D(**images)))))
    pdf.save(os.path.join(folder, "indexed-devicen.pdf"), static_id=True)


if __name__ == "__main__":
    main()
