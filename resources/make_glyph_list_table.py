#!/usr/bin/env python3
"""Writes the glyph list as a table compiled into the program: names sorted (byte order) with
their first UTF-16 value, so that a lookup is a binary search with nothing inflated, sorted or
allocated at run time. Offsets into one name array rather than pointers: the table needs no
relocation and stays in read-only pages that only lookups touch.

Usage: make_glyph_list_table.py glyphlist.txt OUTPUT.cpp
"""

import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from embed_resources import FIRST_INDEXED, LAST_INDEXED, glyph_list  # noqa: E402


def records(text):
    """The records of the embedded glyph list resource, read back: the table holds exactly
    what the resource holds, in its order (sorted by name)."""
    data = glyph_list(text)
    position = 3 * (LAST_INDEXED - FIRST_INDEXED + 1)
    entries = []
    while position < len(data):
        length = data[position]
        name = data[position + 1:position + 1 + length]
        (value,) = struct.unpack_from("<H", data, position + 1 + length)
        entries.append((name, value))
        position += 1 + length + 2
    return entries


def source(entries):
    names = b"".join(name for name, _ in entries)
    out = ['// Made by resources/make_glyph_list_table.py from resources/data/glyphlist.txt.',
           '#include "resources/GlyphListTable.h"', '', 'namespace parch {', 'namespace {', '',
           'constexpr char kNames[] =']
    for start in range(0, len(names), 96):
        out.append('    "' + names[start:start + 96].decode("ascii") + '"')
    out[-1] += ';'
    out.append('')
    out.append('constexpr GlyphListRecord kRecords[] = {')
    offset = 0
    for name, value in entries:
        out.append(f'    {{{offset}, {len(name)}, 0x{value:04X}}},')
        offset += len(name)
    out += ['};', '', '}  // namespace', '',
            'std::span<const GlyphListRecord> GlyphListRecords() { return kRecords; }', '',
            'std::string_view GlyphListName(const GlyphListRecord& record) {',
            '    return {kNames + record.NameOffset, record.NameLength};', '}', '',
            '}  // namespace parch', '']
    return "\n".join(out)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    with open(argv[1], encoding="ascii") as f:
        text = source(records(f.read()))
    with open(argv[2], "w", encoding="ascii") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
