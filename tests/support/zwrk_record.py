# SPDX-License-Identifier: MIT
"""Records of zwrk1_2.dat for the Python tests (the calendar export and the sync)."""

import struct


def counted(text, capacity):
    """A counted text field: its length byte, the text in code page 850, zeros."""
    data = text.encode("cp850")
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def record(serial, remind, name1, name2, day, month, year):
    """One record of zwrk1_2.dat: the fields up to the birth date, the rest empty."""
    head = struct.pack("<hB", serial, remind) + counted("", 70) + counted(name1, 35) + counted(name2, 35)
    head += counted("", 35) * 2 + counted("", 70) * 2 + counted("", 10) + counted("", 70) * 2
    assert len(head) == 513
    data = head + struct.pack("<BBh", day, month, year)
    return data + bytes(1221 - len(data))
