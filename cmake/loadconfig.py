#!/usr/bin/env python3
"""Points a program's header at its load configuration directory, `_load_config_used`
(app/systemdlls.cpp): GNU ld (2.44) leaves that entry empty, and Windows finds the directory only
through it. The header's checksum follows. A program whose entry is filled in stays as it is.
Given the command that links the program, runs it first (a linker launcher of CMake's).

    loadconfig.py NM PROGRAM [LINK_COMMAND...]
"""
import struct
import subprocess
import sys

LOAD_CONFIG = 10  # the entry's place among the data directories


def main(nm, program, *link):
    if link and subprocess.run(link).returncode:
        sys.exit(1)
    symbols = subprocess.run([nm, program], check=True, capture_output=True, text=True).stdout
    address = next(int(line.split()[0], 16) for line in symbols.splitlines()
                   if line.endswith(' _load_config_used'))
    with open(program, 'r+b') as file:
        image = bytearray(file.read())
        header = struct.unpack_from('<I', image, 0x3C)[0]
        optional = header + 24
        if struct.unpack_from('<H', image, optional)[0] != 0x20B:
            sys.exit(f'{program} is not a 64-bit program')
        base = struct.unpack_from('<Q', image, optional + 24)[0]
        entry = optional + 112 + 8 * LOAD_CONFIG
        if struct.unpack_from('<II', image, entry) != (0, 0):
            return
        rva = address - base
        size = struct.unpack_from('<I', image, file_offset(image, header, rva))[0]
        struct.pack_into('<II', image, entry, rva, size)
        struct.pack_into('<I', image, optional + 64, 0)
        struct.pack_into('<I', image, optional + 64, checksum(image))
        file.seek(0)
        file.write(image)


def checksum(image):
    """The PE checksum: the image's 16-bit words summed with their carries, plus its length."""
    total = sum(memoryview(image + b'\0' * (len(image) % 2)).cast('H'))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def file_offset(image, header, rva):
    sections, optional_size = struct.unpack_from('<H12xH', image, header + 6)
    table = header + 24 + optional_size
    for at in range(table, table + 40 * sections, 40):
        size, address, _, raw = struct.unpack_from('<IIII', image, at + 8)
        if address <= rva < address + size:
            return raw + rva - address
    sys.exit(f'{rva:#x} lies in no section')


if __name__ == '__main__':
    main(*sys.argv[1:])
