#!/usr/bin/env python3
"""Clears IMAGE_FILE_LARGE_ADDRESS_AWARE in a PE file, which limits a 64-bit
program to 2 GiB of address space."""
import struct
import sys

with open(sys.argv[1], "r+b") as f:
    f.seek(0x3C)
    (pe_offset,) = struct.unpack("<I", f.read(4))
    characteristics_at = pe_offset + 4 + 18
    f.seek(characteristics_at)
    (characteristics,) = struct.unpack("<H", f.read(2))
    f.seek(characteristics_at)
    f.write(struct.pack("<H", characteristics & ~0x0020))
