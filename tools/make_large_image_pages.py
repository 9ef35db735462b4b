#!/usr/bin/python3
"""Writes pages that each draw one large image much smaller than its pixels, for the renderer's
benchmarks: a 6000 x 4000 JPEG, a 10000 x 10000 stencil mask and a 6000 x 4000 Flate image with a
colour-key mask, each on a letter page at about 500 points wide.

Usage: make_large_image_pages.py FOLDER
"""
import io
import os
import sys
import zlib

import pikepdf
from PIL import Image

N = pikepdf.Name
D = pikepdf.Dictionary


def page(pdf, image, placement, colour=b""):
    content = colour + b"q " + placement + b" cm /Im Do Q"
    pdf.pages.append(pikepdf.Page(D(Type=N.Page, MediaBox=[0, 0, 612, 792], Contents=pdf.make_stream(content),
                                    Resources=D(XObject=D(Im=image)))))


def image(pdf, data, width, height, **entries):
    stream = pikepdf.Stream(pdf, data)
    stream.Type = N.XObject
    stream.Subtype = N.Image
    stream.Width = width
    stream.Height = height
    for key, value in entries.items():
        stream[N("/" + key)] = value
    return stream


def jpeg_page(path):
    # A smooth grey gradient, coded as a camera would: its size, not its detail, is what counts.
    width, height = 6000, 4000
    picture = Image.linear_gradient("L").resize((width, height)).convert("RGB")
    buffer = io.BytesIO()
    picture.save(buffer, "JPEG", quality=85)
    pdf = pikepdf.new()
    page(pdf, image(pdf, buffer.getvalue(), width, height, ColorSpace=N.DeviceRGB, BitsPerComponent=8,
                    Filter=N.DCTDecode), b"500 0 0 333 50 200")
    pdf.save(path)


def stencil_page(path):
    # Blocks of 400 pixels, every other one painted, as a scan's large marks are: the peers agree
    # on the edges of coarse shapes, where fine lines would only show how each aliases.
    side = 10000
    painted = bytes(((x // 50) % 2) * 0xFF for x in range(side // 8))
    clear = bytes(side // 8)
    rows = b"".join(painted if (y // 400) % 2 else clear for y in range(side))
    pdf = pikepdf.new()
    page(pdf, image(pdf, zlib.compress(rows, 6), side, side, ImageMask=True, Filter=N.FlateDecode),
         b"500 0 0 500 50 200", b"0 0 1 rg ")
    pdf.save(path)


def colour_key_page(path):
    # A colour ramp with every fourth band of 300 columns in the key colour, which is keyed out.
    width, height = 6000, 4000
    row = bytearray()
    for x in range(width):
        row += b"\x00\xff\x00" if (x // 300) % 4 == 3 else bytes((x * 255 // width, 128, 255 - x * 255 // width))
    pdf = pikepdf.new()
    page(pdf, image(pdf, zlib.compress(bytes(row) * height, 6), width, height, ColorSpace=N.DeviceRGB,
                    BitsPerComponent=8, Filter=N.FlateDecode, Mask=[0, 0, 255, 255, 0, 0]), b"500 0 0 333 50 200")
    pdf.save(path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in (("jpeg-6000x4000.pdf", jpeg_page), ("stencil-10000x10000.pdf", stencil_page),
                       ("colourkey-6000x4000.pdf", colour_key_page)):
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            make(target + ".partial")
            os.replace(target + ".partial", target)


if __name__ == "__main__":
    main()
