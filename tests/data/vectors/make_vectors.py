#!/usr/bin/env python3
"""Writes the hostile and broken ".tvk" test vectors and their EXPECTED outcomes.

Every archive is built byte by byte here (no ZIP library), so each field can be set to what a
hostile or damaged file would hold. Run from anywhere: python3 make_vectors.py
Each line of EXPECTED reads "<file> <outcome> <text>", where <text> is, for BadInput, the start
of the problem the log line names after the path (alternatives separated by "|" where either
description is true of the file); for Decrypted, the output's name (its bytes are in
<file>.plain); for WrongPassword, "-". A line starting with "DISABLED " is a vector that Tarvok
does not meet yet: its test is registered disabled until the reader is fixed. The comment line
above each vector says why it is there: the fault it stands for.
"""
import bz2
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ENTRY = b"##TMP#tvk#2004.tmp"
PASSWORD = b"secret"

MASTER_KEY = b"hypmfg uxj dn dytgdlnxpycwhrpiuejtgoibuqkvvtgzyjoxwvyscidnzcxazdlfxxpkkmftmzihsvtk"
VERSION_KEY = b"964794953.5"
NAME_KEY = b"ZODUDOVO"
CHECK_TEXT = b"Questo \xe8 il segnale di riscontro"


def single_key(source, key=NAME_KEY):
    return bytes((b + key[i % len(key)]) & 0xFF for i, b in enumerate(source))


def two_key(plain, password=PASSWORD):
    m, p = MASTER_KEY, password
    return bytes((b + m[i % len(m)] + p[i % len(p)]) & 0xFF for i, b in enumerate(plain))


def text(b):
    return struct.pack("<H", len(b)) + b


def header_fields(name, password=PASSWORD, check=None):
    """The header's seven fields as (label, encoded bytes), in file order."""
    return [
        ("password", text(single_key(password))),
        ("name", text(name)),
        ("version", text(b"0.1")),
        ("versionkey", text(single_key(VERSION_KEY))),
        ("spare", text(b"")),
        ("date", struct.pack("<d", 37987.0)),
        ("check", text(two_key(CHECK_TEXT, password) if check is None else check)),
    ]


def header(name, password=PASSWORD, check=None):
    return b"".join(f for _, f in header_fields(name, password, check))


def plain_bytes(n):
    return bytes((i * 7 + i // 251) & 0xFF for i in range(n))


def working_file(name, plain, password=PASSWORD):
    return header(name, password) + two_key(plain, password)


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class Entry:
    def __init__(self, name, data, method=0, **over):
        self.name = name
        self.data = data  # uncompressed
        self.method = method
        self.over = over  # field overrides: l_* for the local header, c_* for the central one


def build_zip(entries, comment=b"", eocd_over=None, eocd_prefix=b""):
    """Returns the archive and the offsets of its regions, for the truncation vectors."""
    out = bytearray()
    regions = {}
    central = bytearray()
    for e in entries:
        stored = e.over.get("stored")
        if stored is None:
            stored = {8: deflate, 12: bz2.compress}.get(e.method, lambda d: d)(e.data)
        crc = zlib.crc32(e.data) & 0xFFFFFFFF
        o = e.over
        offset = len(out)
        regions.setdefault("local", len(out))
        local_name = o.get("l_name", e.name)
        csize, usize = len(stored), o.get("usize", len(e.data))
        extra = b""
        if o.get("zip64"):
            # Both sizes in the ZIP64 extra field, in the local and the central header alike.
            extra = struct.pack("<HHQQ", 1, 16, usize, csize)
            csize = usize = 0xFFFFFFFF
        out += struct.pack(
            "<IHHHHHIIIHH", 0x04034B50, 20, 0, o.get("l_method", e.method), 0, 0x3021,
            o.get("l_crc", crc), o.get("l_csize", csize), o.get("l_usize", usize),
            len(local_name), len(extra))
        out += local_name + extra
        regions.setdefault("data", len(out))
        out += stored
        central += struct.pack(
            "<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, o.get("c_method", e.method), 0, 0x3021,
            o.get("c_crc", crc), o.get("c_csize", csize), o.get("c_usize", usize),
            len(e.name), len(extra), 0, 0, 0, 0, o.get("c_offset", offset))
        central += e.name + extra
    regions["central"] = len(out)
    cd_offset = len(out)
    out += central
    out += eocd_prefix
    regions["end"] = len(out)
    ev = dict(count=len(entries), size=len(central), offset=cd_offset, clen=len(comment))
    ev.update(eocd_over or {})
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, ev["count"], ev["count"], ev["size"],
                       ev["offset"], ev["clen"])
    out += comment
    return bytes(out), regions


vectors = []  # (file, bytes, outcome, text, why, plain or None, known bug)


def add(file, data, outcome, txt, why, plain=None, known_bug=False):
    assert why and "\n" not in why, file
    vectors.append((file, data, outcome, txt, why, plain, known_bug))


def bad(file, data, problem, why, known_bug=False):
    add(file, data, "BadInput", problem, why, known_bug=known_bug)


def single(entry_bytes, name=ENTRY, method=0, **over):
    return build_zip([Entry(name, entry_bytes, method, **over)])[0]


NOT_TARVOK = "is not a Tarvok file"
NOT_ZIP = "is not a ZIP archive"
CORRUPT = "is a corrupt archive"
BROKEN_ZIP = NOT_ZIP + "|" + CORRUPT
NO_ENTRY = "does not hold an encrypted file (no entry ##TMP#tvk#2004.tmp)"
SHORT_HEADER = "has a short or malformed header"
UNSAFE = "holds an unsafe stored name"
UNSUPPORTED = "uses an unsupported compression method"

# Good files, and the wrong password.
good_plain = plain_bytes(5000)
good_entry = working_file(b"report.doc", good_plain)
add("good.tvk", single(good_entry), "Decrypted", "[Decrypted]report.doc",
    "a stored entry decrypts to its bytes under the stored name", good_plain)
add("good-deflate.tvk", single(good_entry, method=8), "Decrypted", "[Decrypted]report.doc",
    "a deflated entry, as other ZIP tools may write it, decrypts the same", good_plain)
add("good-empty.tvk", single(working_file(b"empty.txt", b"")), "Decrypted", "[Decrypted]empty.txt",
    "a header with no payload is an empty file, not a short header", b"")
name60 = b"n" * 56 + b".txt"
add("good-name-60.tvk", single(working_file(name60, b"sixty")), "Decrypted",
    "[Decrypted]" + name60.decode(), "the longest stored name the format allows is accepted",
    b"sixty")
add("good-cp1252-name.tvk", single(working_file(b"caf\xe9.txt", b"accent")), "Decrypted",
    "[Decrypted]caf\u00e9.txt", "a Windows-1252 stored name becomes the same name in UTF-8",
    b"accent")
add("wrong-password.tvk", single(working_file(b"report.doc", good_plain, b"not-the-secret")),
    "WrongPassword", "-", "the check text refuses another password before anything is written")
add("wrong-password-first-32-agree.tvk",
    single(working_file(b"report.doc", good_plain, PASSWORD * 6)), "WrongPassword", "-",
    "a password that agrees with ours in the check text's 32 key positions passes the check; the "
    "stored password refuses it")

# Not an archive, or not ours.
bad("not-zip.tvk", b"This is plain text, not an archive.\n" * 20, NOT_TARVOK,
    "a file that is no archive at all: neither a ZIP local header nor the Tarvok 2 magic")
bad("zero-bytes.tvk", b"", NOT_TARVOK, "an empty file, as an interrupted copy leaves")
bad("no-entry.tvk", single(good_entry, name=b"something.else"), NO_ENTRY,
    "a sound archive from another tool, without our entry")
bad("entry-in-folder.tvk", single(good_entry, name=b"dir/" + ENTRY), NO_ENTRY,
    "our entry's name inside a folder is not our entry")
bad("entry-dotdot.tvk", single(good_entry, name=b"../" + ENTRY), NO_ENTRY,
    "our entry's name behind .. is not our entry, and is never followed")
bad("empty-entry.tvk", single(b""), SHORT_HEADER, "our entry with no bytes has no header")

# Truncation in every region of the archive: with the end record gone, nothing is an archive.
whole, regions = build_zip([Entry(ENTRY, good_entry)])
for region, cut in [("local", regions["local"] + 10), ("data", regions["data"] + 100),
                    ("central", regions["central"] + 20), ("end", regions["end"] + 10)]:
    bad(f"truncated-{region}.tvk", whole[:cut], BROKEN_ZIP,
        f"a download cut inside the {region} region")

# A header truncated inside every field, in an otherwise sound archive.
at = 0
for label, field in header_fields(b"report.doc"):
    for inside in sorted({1, len(field) - 1}):
        bad(f"header-cut-{label}-{inside}.tvk", single(header(b"report.doc")[:at + inside]),
            SHORT_HEADER, f"the header ends {inside} byte(s) into its {label} field")
    at += len(field)

# Header lengths past the entry's data, and fields of the wrong size.
hdr = bytearray(header(b"report.doc"))
bad("header-password-len-past-end.tvk", single(b"\xff\xff" + bytes(hdr[2:]) + b"tail"),
    SHORT_HEADER, "a text length past the entry's end is not trusted for reading or memory")
name_at = 2 + len(PASSWORD)
past = bytearray(good_entry)
past[name_at:name_at + 2] = struct.pack("<H", 0xFFFF)
bad("header-name-len-past-end.tvk", single(bytes(past)), SHORT_HEADER,
    "a name length past the entry's end does not swallow the payload as a name")
bad("header-check-31.tvk", single(header(b"report.doc", check=two_key(CHECK_TEXT)[:31])),
    SHORT_HEADER, "a check text one byte short cannot be compared")
bad("header-check-33.tvk", single(header(b"report.doc", check=two_key(CHECK_TEXT) + b"x")),
    SHORT_HEADER, "a check text one byte long is no check text either")
bad("header-name-61.tvk", single(working_file(b"n" * 57 + b".txt", b"x")), UNSAFE,
    "one byte past the longest stored name the format allows")
bad("header-name-255.tvk", single(working_file(b"n" * 251 + b".txt", b"x")), UNSAFE,
    "a name at the file system's limit is still past the format's")

# ZIP length fields past the data.
bad("zip-local-csize-past-end.tvk", single(good_entry, l_csize=0x7FFFFFFF, c_csize=0x7FFFFFFF),
    BROKEN_ZIP, "an entry size past the file is not read past the file")
bad("zip-central-offset-past-end.tvk",
    build_zip([Entry(ENTRY, good_entry)], eocd_over=dict(offset=0x7FFFFFF0))[0], BROKEN_ZIP,
    "a central directory said to start past the file")
bad("zip-central-size-past-end.tvk",
    build_zip([Entry(ENTRY, good_entry)], eocd_over=dict(size=0x7FFFFFF0))[0], BROKEN_ZIP,
    "a central directory said to be larger than the file")
bad("zip-comment-len-past-end.tvk",
    build_zip([Entry(ENTRY, good_entry)], eocd_over=dict(clen=500))[0], BROKEN_ZIP,
    "an archive comment said to run past the file")
bad("zip-entry-offset-past-end.tvk", single(good_entry, c_offset=0x7FFFFFF0), BROKEN_ZIP,
    "an entry said to start past the file")

# A payload byte changed: the CRC no longer matches, found at the entry's end.
flipped = bytearray(single(good_entry))
flipped[regions["data"] + len(good_entry) - 1] ^= 0x01
bad("crc-mismatch.tvk", bytes(flipped), CORRUPT,
    "one flipped payload byte: the output already begun is thrown away")
bad("crc-mismatch-deflate.tvk", single(good_entry, method=8, c_crc=0x12345678, l_crc=0x12345678),
    CORRUPT, "a deflated entry whose CRC is wrong in both headers")

# The central directory and the local header disagree: two readers could see two contents.
bad("disagree-name.tvk", single(good_entry, l_name=b"##TMP#tvk#2004.tmq"), CORRUPT,
    "the local header names another entry than the central directory")
bad("disagree-method.tvk", single(good_entry, l_method=8), CORRUPT,
    "the local header says deflated where the central directory says stored")
bad("disagree-usize.tvk", single(good_entry, l_usize=len(good_entry) + 1000), CORRUPT,
    "the local header declares a larger size than the central directory")
bad("disagree-csize.tvk", single(good_entry, l_csize=len(good_entry) - 1000), CORRUPT,
    "the local header declares fewer stored bytes than the central directory")
bad("disagree-crc.tvk", single(good_entry, l_crc=0), CORRUPT,
    "the local header carries another CRC than the central directory")
# The same for a deflated entry, whose data a lenient reader takes from the local header.
bad("disagree-name-deflate.tvk", single(good_entry, method=8, l_name=b"../../evil.txt"), CORRUPT,
    "a deflated entry whose local header names a path out of the folder")
bad("disagree-method-deflate.tvk", single(good_entry, method=8, l_method=0), CORRUPT,
    "the local header says stored where the central directory says deflated")
bad("disagree-crc-deflate.tvk", single(good_entry, method=8, l_crc=0), CORRUPT,
    "a deflated entry whose local CRC differs from the central one")

# Overlapping entries: a second entry whose data is the first one's. Only our entry is read, its
# CRC holds, and nothing else is written, so the shared bytes are accepted as our entry's.
e1 = Entry(b"decoy.txt", good_entry)
e2 = Entry(ENTRY, good_entry, c_offset=0)
add("overlap-same-offset.tvk", build_zip([e1, e2])[0], "Decrypted", "[Decrypted]report.doc",
    "entries sharing their bytes: only our entry is read, and only its output written",
    good_plain)

# Declared sizes far from the truth: the reader must not trust them for memory or disk.
bad("huge-declared-usize.tvk", single(good_entry, l_usize=0xFFFFFFFE, c_usize=0xFFFFFFFE),
    CORRUPT, "a 4 GiB size declared for a few KiB of stored bytes")
bomb_entry = header(b"bomb.bin") + bytes(64 << 20)
bad("bomb-deflate-64mib-declared-small.tvk",
    single(bomb_entry, method=8, l_usize=len(good_entry), c_usize=len(good_entry)), CORRUPT,
    "a deflate bomb is never inflated past its declared few KiB")

# Compression methods other than stored and deflated are refused before anything is inflated:
# bzip2 packs these 64 MiB into a few hundred bytes.
bad("method-bzip2-64mib.tvk", single(bomb_entry, method=12), UNSUPPORTED,
    "a bzip2 bomb is refused by its method, before any decoding")
# The method number alone decides (the data is deflate's, which no such decoder reads).
for label, number in [("lzma", 14), ("zstd", 93), ("xz", 95), ("shrink", 1)]:
    bad(f"method-{label}.tvk", single(good_entry, method=8, l_method=number, c_method=number),
        UNSUPPORTED, f"method {number} ({label}) is refused by its number alone")

# A ZIP64 locator whose offset plus the record's length passes 2^64: the sum must not wrap
# into a bounds check that then holds.
wrapping_locator = struct.pack("<IIQI", 0x07064B50, 0, 2**64 - 16, 1)
bad("zip64-locator-offset-wraps.tvk",
    build_zip([Entry(ENTRY, good_entry)], eocd_prefix=wrapping_locator)[0], CORRUPT,
    "a ZIP64 locator offset that wraps past 2^64 in a bounds check")

# A declared size no file system holds: refused before anything is written, not found out
# when the disk is full.
huge = 1 << 60
bad("declared-2p60-deflate.tvk", single(good_entry, method=8, zip64=True, usize=huge),
    f"needs {huge - len(header(b'report.doc'))} bytes but the destination has only",
    "a size no disk holds is refused before writing, not when the disk fills")

# Stored names that would leave the output folder or that a file system cannot hold. The test
# runs each archive in a folder of its own and checks the folder above it too.
for label, name, why in [
        ("dotdot", b"..", "'..' is no file name, even behind the \"[Decrypted]\" prefix"),
        ("dot", b".", "'.' is no file name, even behind the prefix"),
        ("dotdot-slash", b"../escape.txt", "a path through the folder above, not a name"),
        ("absolute", b"/etc/escape.txt", "an absolute path, not a name"),
        ("slash", b"a/b.txt", "a path into a subfolder, not a name"),
        ("backslash", b"..\\escape.txt", "a path on Windows, where a backslash separates folders"),
        ("newline", b"a\nb.txt", "a name that splits its log line in two"),
        ("nul", b"a\x00b.txt", "a name the file system cuts at the NUL"),
        ("control-01", b"\x01.txt", "a control character in a name"),
        ("delete-7f", b"a\x7f.txt", "DEL, which terminals act on, in a name"),
        ("empty", b"", "no name at all"),
        # An OSC and the other C1 controls, beside printable 0x80 and 0x9C.
        ("c1-controls", b"\x9d2;pwned\x9c\x81\x8d\x8f\x90\x80.txt",
         "C1 controls that would drive the terminal that shows the log")]:
    bad(f"name-{label}.tvk", single(working_file(name, b"hostile")), UNSAFE, why)

# Two entries under our name: which one a reader takes must not be a guess.
two = build_zip([Entry(ENTRY, working_file(b"first.txt", b"first")),
                 Entry(ENTRY, working_file(b"second.txt", b"second"))])[0]
bad("duplicate-entry.tvk", two, CORRUPT,
    "two entries under our name: which one is read must not be a guess")


def main():
    for f in os.listdir(HERE):
        if f.endswith(".tvk") or f.endswith(".plain"):
            os.remove(os.path.join(HERE, f))
    lines = ["# <file> <outcome> <text>, each under a comment that says why: written by "
             "make_vectors.py"]
    for file, data, outcome, txt, why, plain, known_bug in vectors:
        with open(os.path.join(HERE, file), "wb") as fh:
            fh.write(data)
        if plain is not None:
            with open(os.path.join(HERE, file + ".plain"), "wb") as fh:
                fh.write(plain)
        lines.append("# " + why)
        lines.append(("DISABLED " if known_bug else "") + f"{file} {outcome} {txt}")
    with open(os.path.join(HERE, "EXPECTED"), "w", encoding="utf-8") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
