#!/usr/bin/env python3
"""Writes a zip again with nothing of its builder in it: each entry keeps its name, its time, its
mode and its content, in the same order, and loses its extra fields (the owner's user and group
ids that cpack's zip writer stores, and its extra times). The zip is then the same to the byte
whoever built it.

    plain-zip.py ZIP"""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: plain-zip.py ZIP")
    target = sys.argv[1]
    with zipfile.ZipFile(target) as old, zipfile.ZipFile(target + ".new", "w") as new:
        for entry in old.infolist():
            plain = zipfile.ZipInfo(entry.filename, date_time=entry.date_time)
            plain.create_system = 3
            plain.external_attr = entry.external_attr
            plain.compress_type = zipfile.ZIP_STORED if entry.is_dir() else zipfile.ZIP_DEFLATED
            new.writestr(plain, old.read(entry), compresslevel=9)
    os.replace(target + ".new", target)


main()
