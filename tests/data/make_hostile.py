#!/usr/bin/env python3
"""Writes the small hostile ZIP archives that the reader tests and the fuzzer
seeds use. Each archive is built byte by byte here, so a fault can sit exactly
where the test wants it. Run from anywhere; the files land beside this script.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# 2021-06-15 12:30:44, a valid DOS time and date.
DOS_TIME = (12 << 11) | (30 << 5) | 22
DOS_DATE = ((2021 - 1980) << 9) | (6 << 5) | 15

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 40


def deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    return c.compress(data) + c.flush()


class Entry:
    def __init__(self, name, data, method=8, **kw):
        self.name = name if isinstance(name, bytes) else name.encode("utf-8")
        self.data = data
        self.method = method
        self.payload = deflate(data) if method == 8 else data
        self.crc = zlib.crc32(data)
        self.csize = len(self.payload)
        self.usize = len(data)
        self.flags = 0
        self.version_made_by = 0x002D
        self.version_needed = 20
        self.time = DOS_TIME
        self.date = DOS_DATE
        self.extra = b""
        self.local_extra = b""
        self.external = 0x20
        self.offset_override = None
        # Values that only the central header (or only the local one) claims.
        self.cd_overrides = {}
        for k, v in kw.items():
            setattr(self, k, v)

    def local(self):
        return struct.pack("<IHHHHHIIIHH", 0x04034B50, self.version_needed, self.flags,
                           self.method, self.time, self.date, self.crc, self.csize,
                           self.usize, len(self.name), len(self.local_extra)) \
            + self.name + self.local_extra

    def central(self, offset):
        v = dict(crc=self.crc, csize=self.csize, usize=self.usize, name_len=len(self.name),
                 time=self.time, date=self.date, signature=0x02014B50)
        v.update(self.cd_overrides)
        off = self.offset_override if self.offset_override is not None else offset
        return struct.pack("<IHHHHHHIIIHHHHHII", v["signature"], self.version_made_by,
                           self.version_needed, self.flags, self.method, v["time"], v["date"],
                           v["crc"], v["csize"], v["usize"], v["name_len"], len(self.extra), 0,
                           0, 0, self.external, off) + self.name + self.extra


def end_record(count, cd_size, cd_offset, total=None):
    total = count if total is None else total
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, total, cd_size, cd_offset, 0)


def build(entries, count=None, cd_offset=None):
    body = b""
    offsets = []
    for e in entries:
        offsets.append(len(body))
        body += e.local() + e.payload
    cd = b"".join(e.central(o) for e, o in zip(entries, offsets))
    n = len(entries) if count is None else count
    return body + cd + end_record(n, len(cd), len(body) if cd_offset is None else cd_offset)


def build_zip64(entry):
    """One entry whose central header and end record keep every size, offset
    and count in Zip64 records only."""
    entry.local_extra = struct.pack("<HHQQ", 0x0001, 16, entry.usize, entry.csize)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, entry.flags, entry.method, entry.time,
                        entry.date, entry.crc, 0xFFFFFFFF, 0xFFFFFFFF, len(entry.name),
                        len(entry.local_extra)) + entry.name + entry.local_extra
    body = local + entry.payload
    extra = struct.pack("<HHQQQ", 0x0001, 24, entry.usize, entry.csize, 0)
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x002D, 45, entry.flags,
                          entry.method, entry.time, entry.date, entry.crc, 0xFFFFFFFF,
                          0xFFFFFFFF, len(entry.name), len(extra), 0, 0, 0, entry.external,
                          0xFFFFFFFF) + entry.name + extra
    zip64_end_offset = len(body) + len(central)
    zip64_end = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 0x002D, 45, 0, 0, 1, 1,
                            len(central), len(body))
    locator = struct.pack("<IIQI", 0x07064B50, 0, zip64_end_offset, 1)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    return body + central + zip64_end + locator + end


def unicode_path(name):
    data = b"\x01" + struct.pack("<I", 0) + name.encode("utf-8")
    return struct.pack("<HH", 0x7075, len(data)) + data


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    good = build([Entry("a.txt", TEXT)])
    write("good_deflated.zip", good)
    write("good_stored.zip", build([Entry("a.txt", TEXT, method=0)]))
    write("empty_archive.zip", end_record(0, 0, 0))
    write("zero_bytes.zip", b"")
    write("ten_bytes.zip", good[:10])
    write("truncated_half.zip", good[: len(good) // 2])

    flipped = bytearray(good)
    flipped[30 + len("a.txt") + 10] ^= 0x55
    write("flipped_data_byte.zip", bytes(flipped))
    write("bad_crc.zip", build([Entry("a.txt", TEXT, crc=zlib.crc32(TEXT) ^ 1)]))
    write("size_claimed_smaller.zip", build([Entry("a.txt", TEXT, usize=len(TEXT) - 1)]))
    write("size_claimed_larger.zip", build([Entry("a.txt", TEXT, usize=len(TEXT) + 1)]))
    # The compressed size runs far past the end of the file.
    write("compressed_size_huge.zip",
          build([Entry("a.txt", TEXT, method=0, cd_overrides={"csize": 0x7FFFFFF0})]))
    # The Deflate stream is cut short though the archive itself is whole.
    cut = Entry("a.txt", TEXT)
    cut.payload = cut.payload[: len(cut.payload) // 2]
    cut.csize = len(cut.payload)
    write("deflate_stream_cut.zip", build([cut]))

    # Two central headers name the same local header: the list is salvaged.
    write("overlapping_entries.zip",
          build([Entry("a.txt", TEXT), Entry("b.txt", TEXT, offset_override=0)]))
    # An end record that claims 65535 entries, on a file that holds one.
    write("count_65535_one_entry.zip", build([Entry("a.txt", TEXT)], count=0xFFFF))
    # An end record alone that claims 65535 entries: nothing can be salvaged.
    write("count_65535_no_entries.zip", end_record(0xFFFF, 0, 0))
    # A central name length far beyond the file; the local header is sound.
    write("huge_name_length.zip",
          build([Entry("a.txt", TEXT, cd_overrides={"name_len": 0xFFFF})]))
    # The central directory offset points at nothing; local headers remain.
    write("central_directory_lost.zip", build([Entry("a.txt", TEXT)], cd_offset=0x10000000))
    # Neither a central directory nor a local header.
    write("no_headers.zip", b"\x00" * 100 + end_record(1, 46, 3))

    write("unknown_method.zip", build([Entry("a.txt", TEXT, method=12)]))
    write("imploded_method.zip", build([Entry("a.txt", TEXT, method=6)]))
    write("encrypted_flag.zip", build([Entry("a.txt", TEXT, flags=1)]))
    aes = struct.pack("<HHHH2sBH", 0x9901, 7, 2, 0x4541, b"AE", 3, 8)
    write("aes_marker.zip", build([Entry("a.txt", TEXT, extra=aes)]))
    # Hour 31, minute 63, second 62, month 0, day 0: normalised on reading.
    write("bad_time.zip",
          build([Entry("a.txt", TEXT, time=(31 << 11) | (63 << 5) | 31,
                       date=((2021 - 1980) << 9) | (0 << 5) | 0)]))
    write("two_folders_same_name.zip",
          build([Entry("one/x.txt", b"first\n"), Entry("two\\x.txt", b"second\n")]))

    # The OEM form of "Søknad.txt" (code page 850 bytes read as Windows-1252)
    # and a Greek name stored as UTF-8 with bit 11 set.
    write("names_oem.zip", build([Entry(bytes.fromhex("53E280BA6B6E61642E747874"), b"oem\n")]))
    write("names_utf8.zip", build([Entry("Αθήνα.txt", b"utf8\n", flags=0x0800,
                                         version_made_by=0x0B2D)]))
    write("readonly_entry.zip", build([Entry("ro.txt", b"read only\n", external=0x21)]))
    write("zip64_records.zip", build_zip64(Entry("big.txt", TEXT)))

    # Names that try to leave the target folder or name no file at all.
    traversal = {
        "traversal_dotdot.zip": Entry("../x", b"dotdot\n"),
        "traversal_absolute.zip": Entry("/abs/x", b"absolute\n"),
        "traversal_backslash.zip": Entry(b"a\\..\\..\\x", b"backslash\n"),
        "traversal_subfolder.zip": Entry("sub/x", b"sub\n"),
        "traversal_dot.zip": Entry(".", b"dot\n"),
        "traversal_dotdot_only.zip": Entry("..", b"dotdot only\n"),
        "traversal_nul.zip": Entry(b"x\x00y", b"nul\n"),
        "traversal_unicode_path.zip": Entry("safe.txt", b"unicode\n",
                                            extra=unicode_path("../evil")),
    }
    for name, entry in traversal.items():
        write(name, build([entry]))


if __name__ == "__main__":
    main()
