#!/usr/bin/python3
"""A real scanned-looking page as Group 4 fax data, twice: a one-strip TIFF and a PDF whose only
page draws that same strip as a /CCITTFaxDecode image.

Usage: make_ccitt_page_fixtures.py FOLDER [--dpi DPI] [--source PDF] [--page N]

The page is a page of a manual from Debian's documentation packages (by default the Little CMS
API manual of liblcms2-dev, which tools/install-deps.sh installs), rendered to one bit per pixel
by pdftoppm -mono, written as an uncompressed TIFF (1 is black) and coded as Group 4 by libtiff's
tiffcp. Writes FOLDER/page-g4.tif and FOLDER/page-g4.pdf.
"""

import argparse
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile

DEFAULT_SOURCE = "/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz"

# TIFF tags used here.
WIDTH, LENGTH, BITS, COMPRESSION, PHOTOMETRIC = 256, 257, 258, 259, 262
STRIP_OFFSETS, SAMPLES, ROWS_PER_STRIP, STRIP_BYTES = 273, 277, 278, 279


def render_pbm(source, page, dpi, scratch):
    """The page as a PBM (P4: packed rows, 1 black)."""
    pdf = source
    if source.endswith(".gz"):
        pdf = os.path.join(scratch, "source.pdf")
        with gzip.open(source, "rb") as packed, open(pdf, "wb") as unpacked:
            shutil.copyfileobj(packed, unpacked)
    stem = os.path.join(scratch, "page")
    subprocess.run(["pdftoppm", "-mono", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", pdf, stem],
                   check=True)
    return stem + ".pbm"


def read_pbm(path):
    with open(path, "rb") as file:
        data = file.read()
    fields, position = [], 0
    while len(fields) < 3:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P4":
        raise SystemExit("pdftoppm -mono gave no P4 bitmap")
    width, height = int(fields[1]), int(fields[2])
    position += 1  # the one blank after the height
    rows = data[position:position + (width + 7) // 8 * height]
    return width, height, rows


def write_uncompressed_tiff(path, width, height, rows):
    """A little-endian one-strip bilevel TIFF, 1 black (min-is-white), as PBM rows are."""
    entries = [(WIDTH, 4, width), (LENGTH, 4, height), (BITS, 3, 1), (COMPRESSION, 3, 1), (PHOTOMETRIC, 3, 0),
               (STRIP_OFFSETS, 4, 0), (SAMPLES, 3, 1), (ROWS_PER_STRIP, 4, height), (STRIP_BYTES, 4, len(rows))]
    ifd_size = 2 + 12 * len(entries) + 4
    data_offset = 8 + ifd_size
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        if tag == STRIP_OFFSETS:
            value = data_offset
        ifd += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    ifd += struct.pack("<I", 0)
    with open(path, "wb") as file:
        file.write(b"II*\x00" + struct.pack("<I", 8) + ifd + rows)


def read_strip(path):
    """The first image's size and its only strip's bytes."""
    with open(path, "rb") as file:
        data = file.read()
    order = "<" if data[:2] == b"II" else ">"
    (offset,) = struct.unpack(order + "I", data[4:8])
    (count,) = struct.unpack(order + "H", data[offset:offset + 2])
    tags = {}
    for i in range(count):
        entry = data[offset + 2 + 12 * i:offset + 14 + 12 * i]
        tag, kind, number = struct.unpack(order + "HHI", entry[:8])
        if number != 1:
            raise SystemExit(f"tag {tag} holds {number} values: more than one strip")
        tags[tag] = struct.unpack(order + "H", entry[8:10])[0] if kind == 3 else struct.unpack(order + "I", entry[8:])[0]
    if tags.get(COMPRESSION) != 4:
        raise SystemExit("tiffcp did not write Group 4 data")
    start = tags[STRIP_OFFSETS]
    return tags[WIDTH], tags[LENGTH], data[start:start + tags[STRIP_BYTES]]


def write_pdf(path, width, height, strip):
    """One page of the image's size in points at 72 dpi, the image drawn over all of it."""
    image_dict = (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} /ColorSpace /DeviceGray "
                  f"/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns {width} "
                  f"/Rows {height} /BlackIs1 false >> /Length {len(strip)} >>")
    content = f"q {width} 0 0 {height} 0 0 cm /Im0 Do Q\n".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
         f"/Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>").encode(),
        image_dict.encode() + b"\nstream\n" + strip + b"\nendstream",
        f"<< /Length {len(content)} >>".encode() + b"\nstream\n" + content + b"endstream",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as file:
        file.write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--dpi", type=int, default=600)
    parser.add_argument("--source", default=DEFAULT_SOURCE)
    parser.add_argument("--page", type=int, default=12)
    args = parser.parse_args()
    if not os.path.exists(args.source):
        sys.exit(f"{args.source} is missing: tools/install-deps.sh installs it")
    os.makedirs(args.folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        width, height, rows = read_pbm(render_pbm(args.source, args.page, args.dpi, scratch))
        plain = os.path.join(scratch, "plain.tif")
        write_uncompressed_tiff(plain, width, height, rows)
        tiff = os.path.join(args.folder, "page-g4.tif")
        subprocess.run(["tiffcp", "-c", "g4", "-r", str(height), plain, tiff], check=True)
    width, height, strip = read_strip(tiff)
    # Fax data codes white and black runs as such: with BlackIs1 false the image shows black
    # runs black.
    write_pdf(os.path.join(args.folder, "page-g4.pdf"), width, height, strip)
    print(f"{width} x {height}, {len(strip)} bytes of Group 4 data")


if __name__ == "__main__":
    main()
