#!/usr/bin/env python3
"""Cuts fuzz seeds out of a real package made by setup-pack.

    real-seeds.py PACKAGE OUT

Writes OUT/<target>/<name> for the targets whose input a package holds:
the script and the string table (resources), the install file list, the
support bank, every embedded volume bank and the tail of the package from
its first volume on (trailer and volume table), the stored gzip members and
the compressed entries of those banks. Inputs over 64 KiB are left out:
a fuzzer spends its time on small inputs.
"""
import os
import struct
import sys

LIMIT = 1 << 16
LZSS = 0x43707273


def resources(pe):
    """RCDATA resources by name: {name: bytes}."""
    pe_offset = struct.unpack_from("<I", pe, 0x3C)[0]
    sections = struct.unpack_from("<H", pe, pe_offset + 6)[0]
    optional_size = struct.unpack_from("<H", pe, pe_offset + 20)[0]
    optional = pe_offset + 24
    magic = struct.unpack_from("<H", pe, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva = struct.unpack_from("<I", pe, directories + 2 * 8)[0]
    table = optional + optional_size
    spans = []
    for i in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", pe, table + 40 * i + 8)
        spans.append((va, max(vsize, raw_size), raw))

    def at(rva):
        for va, size, raw in spans:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address outside the sections")

    base = at(rsrc_rva)

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", pe, base + offset + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", pe, base + offset + 16 + 8 * i)
            if ident & 0x80000000:
                length = struct.unpack_from("<H", pe, base + (ident & 0x7FFFFFFF))[0]
                start = base + (ident & 0x7FFFFFFF) + 2
                ident = pe[start:start + 2 * length].decode("utf-16-le")
            yield ident, target

    found = {}
    for kind, kind_dir in entries(0):
        if kind != 10 or not kind_dir & 0x80000000:  # RCDATA
            continue
        for name, name_dir in entries(kind_dir & 0x7FFFFFFF):
            for _, leaf in entries(name_dir & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", pe, base + leaf)
                found[str(name)] = pe[at(rva):at(rva) + size]
                break
    return found


def bank_entries(bank):
    """(name, packing, unpacked size, data) of each entry of a plain bank."""
    pos, table = 0, []
    while True:
        end = bank.index(b"\0", pos)
        name = bank[pos:end].decode("latin-1")
        packing, unpacked, _, _, stored = struct.unpack_from("<IIIII", bank, end + 1)
        pos = end + 21
        if not name:
            if packing == 0x56657273:  # the header extension: pairs up to an empty name
                while True:
                    key_end = bank.index(b"\0", pos)
                    if key_end == pos:
                        pos += 1
                        break
                    pos = bank.index(b"\0", key_end + 1) + 1
                continue
            break
        table.append((name, packing, unpacked, stored))
    for name, packing, unpacked, stored in table:
        yield name, packing, unpacked, bank[pos:pos + stored]
        pos += stored


def main():
    package, out = sys.argv[1], sys.argv[2]
    data = open(package, "rb").read()
    written = 0

    def seed(target, name, payload):
        nonlocal written
        if not payload or len(payload) > LIMIT:
            return
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, "real-" + name), "wb") as f:
            f.write(payload)
        written += 1

    tag = os.path.splitext(os.path.basename(package))[0]
    found = resources(data)
    banks = []
    for name, payload in found.items():
        key = name.upper()
        if key == "SETUP.DAT":
            seed("script", tag + "-setup.dat", payload)
            seed("package_format", tag + "-setup.dat", payload)
        elif key == "SETUP.CSV":
            seed("stringtable", tag + "-setup.csv", payload)
            seed("preproc", tag + "-setup.csv", payload)
        elif key == "SETUP_FILE_LIST":
            seed("package_format", tag + "-file-list", payload)
            seed("serialize_bin", tag + "-file-list", payload)
        else:
            seed("bank", tag + "-" + name.lower(), payload)
            banks.append(payload)

    length = struct.unpack_from("<i", data, len(data) - 4)[0]
    record = len(data) - 4 - length
    if data[record:record + 5] == b"BANK\0":
        count = struct.unpack_from("<i", data, record + 5)[0]
        sizes = struct.unpack_from("<%di" % count, data, record + 9)
        start = record - sum(sizes)
        seed("package_format", tag + "-tail", data[start:])
        seed("serialize_bin", tag + "-trailer", data[record:])
        for i, size in enumerate(sizes):
            seed("bank", "%s-volume%d" % (tag, i + 1), data[start:start + size])
            banks.append(data[start:start + size])
            start += size

    for b, bank in enumerate(banks):
        try:
            for name, packing, unpacked, stored in bank_entries(bank):
                label = "%s-%d-%s" % (tag, b, name.replace("\\", "_").replace("/", "_"))
                if name.lower().endswith(".gz") and packing == 0:
                    seed("gz_stream", label, stored)
                elif name.lower() == "setup.crc":
                    seed("package_format", label, stored)
                elif packing == LZSS and unpacked < 0x10000:
                    seed("lzss_decode", label, struct.pack("<H", unpacked) + stored)
        except (ValueError, struct.error):
            continue  # an enciphered or unusual bank: its bytes are a seed already
    print("real-seeds: %d seeds from %s" % (written, package))


main()
