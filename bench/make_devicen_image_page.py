#!/usr/bin/python3
"""Writes the renderer benchmark's page of a DeviceN image of many colours, as duotone photographs
printed with a spot colour and black come: 2400 x 1600 samples of two 8-bit components, Flate
compressed, in a DeviceN space whose tint transform is a PostScript calculator function into
DeviceRGB; smooth ramps with fine grain, so that most of the 65,536 pairs of component values
occur. Drawn 500 points wide on a letter page.

Usage: make_devicen_image_page.py FOLDER (writes FOLDER/devicen-image.pdf)
"""
import os
import sys
import zlib

import pikepdf

N = pikepdf.Name
D = pikepdf.Dictionary

# spot s and black k into w = 1 - k, then r = w, g = w - 0.8 s, b = w - 0.4 s
TINT_TRANSFORM = b"{ 1 exch sub exch 2 copy 0.8 mul sub 3 1 roll 0.4 mul 1 index exch sub exch 3 1 roll }"


def samples(width, height):
    """Spot rising left to right and black top to bottom, each with a grain of a few levels."""
    rows = []
    for y in range(height):
        black = (y * 255) // (height - 1)
        row = bytearray()
        for x in range(width):
            grain = (x * 7 + y * 13) % 5
            row += bytes((min(255, (x * 255) // (width - 1) + grain), min(255, black + (x + y) % 3)))
        rows.append(bytes(row))
    return b"".join(rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pdf = pikepdf.new()
    function = pdf.make_stream(TINT_TRANSFORM, FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1])
    space = [N.DeviceN, [N("/Spot"), N.Black], N.DeviceRGB, function]
    width, height = 2400, 1600
    image = pdf.make_stream(zlib.compress(samples(width, height), 6), Type=N.XObject, Subtype=N.Image, Width=width,
                            Height=height, BitsPerComponent=8, ColorSpace=space, Filter=N.FlateDecode)
    content = b"q 500 0 0 333 56 400 cm /Duotone Do Q"
    pdf.pages.append(pikepdf.Page(D(Type=N.Page, MediaBox=[0, 0, 612, 792], Contents=pdf.make_stream(content),
                                    Resources=D(XObject=D(Duotone=image)))))
    pdf.save(os.path.join(folder, "devicen-image.pdf"), static_id=True)


if __name__ == "__main__":
    main()
