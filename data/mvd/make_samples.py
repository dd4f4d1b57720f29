#!/usr/bin/env python3
# Writes the sample model data files of this folder. The values are made up for testing and
# demonstration; they are not any printer's media data. Run from this folder.
import struct

SIGNATURE = bytes([0x1B, 0x69, 0x55, 0x77])
MARK = b"SAMPLE DATA"  # carried in the entry bytes the converters do not interpret


def entry(width, length, image_offset, print_width, printable, paper_id, size=126):
    e = bytearray(size)
    e[1] = width
    struct.pack_into("<H", e, 2, length)
    struct.pack_into("<H", e, 5, image_offset)
    struct.pack_into("<H", e, 7, print_width)
    struct.pack_into("<H", e, 9, printable)
    struct.pack_into("<H", e, 20, paper_id)
    e[30:30 + len(MARK)] = MARK
    return bytes(e)


def write(name, records, marker=b""):
    with open(name, "wb") as f:
        f.write(marker + SIGNATURE + bytes([len(records)]))
        for slot, e in records:
            f.write(bytes([slot]) + e)


# Keyed tables (the plain file replaces entries of the "a" file with the same paper id).
write("Mvd3135a.bin", [(0, entry(50, 0, 20, 560, 0, 0x0101)),
                       (0, entry(50, 80, 20, 560, 900, 0x0102))], marker=b"JJJJ")
write("Mvd3135.bin", [(0, entry(50, 80, 24, 552, 880, 0x0102)),
                      (0, entry(20, 40, 30, 220, 450, 0x0103))])
write("Mvd3235.bin", [(0, entry(50, 0, 20, 560, 0, 0x0201))], marker=b"EEEE")
# Slot tables: byte 0 of a record names the slot.
write("Mvd3334.bin", [(2, entry(40, 60, 10, 450, 680, 0x0301)), (30, entry(40, 0, 10, 450, 0, 0x0302))])
write("Mvd3434.bin", [(1, entry(64, 0, 12, 720, 0, 0x0311)), (2, entry(64, 100, 12, 720, 1150, 0x0312))])
write("Mvd5030.bin", [(4, entry(30, 50, 12, 330, 560, 0x0401))])
write("Mvd5130.bin", [(5, entry(24, 0, 8, 260, 0, 0x0501, size=105))])
