#!/usr/bin/python3
"""Copies the CID to Unicode CMaps of the Chinese and Korean orderings (Adobe-GB1-UCS2,
Adobe-CNS1-UCS2, Adobe-Korea1-UCS2) from Debian's poppler-data package into resources/data,
beside Adobe-Japan1-UCS2 from the same place. The renderer draws the CIDs of a font that a file
does not embed from an installed face through these maps.

Usage: copy_cid_text_maps.py [SOURCE_FOLDER]   (default /usr/share/poppler/cMap)

The maps are Adobe's, under the BSD licence that poppler-data's copyright file gives for cMap/.
"""

import os
import shutil
import sys

ORDERINGS = ("Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1")


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/poppler/cMap"
    target = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "data")
    for ordering in ORDERINGS:
        name = ordering + "-UCS2"
        path = os.path.join(source, ordering, name)
        if not os.path.isfile(path):
            sys.exit("%s is missing: install poppler-data" % path)
        shutil.copyfile(path, os.path.join(target, name))


if __name__ == "__main__":
    main()
