#!/usr/bin/env python3
"""Moves a text file between its own encoding and the UTF-16LE that
tools/menushot reads and writes, so that what comes back has the file's
bytes wherever the plug-in left the text alone.

    plugin_text.py decode FILE OUT    writes FILE's text to OUT as UTF-16LE and
                                      prints the encoding: utf-8, utf-8-bom,
                                      utf-16le-bom or utf-16be-bom
    plugin_text.py encode ENCODING IN writes IN (UTF-16LE) to standard output
                                      in ENCODING

UTF-8 is decoded strictly, so encoding it again gives the same bytes. UTF-16
(known by its byte-order mark) is passed on unit by unit, unpaired
surrogates included, since the editor holds UTF-16 units. Anything else is
refused with exit code 2: another encoding cannot be told apart for sure
here, and a text holding U+0000 would end there in the editor.
"""
import array
import sys

BOMS = {"utf-8-bom": b"\xef\xbb\xbf", "utf-16le-bom": b"\xff\xfe", "utf-16be-bom": b"\xfe\xff"}


def swap_bytes(data):
    swapped = bytearray(data)
    swapped[0::2], swapped[1::2] = data[1::2], data[0::2]
    return bytes(swapped)


def decode(path, out_path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xff\xfe\x00\x00") or data.startswith(b"\x00\x00\xfe\xff"):
        return fail(path, "UTF-32 is not read here; convert it to UTF-8 first")
    if data.startswith(BOMS["utf-16le-bom"]) or data.startswith(BOMS["utf-16be-bom"]):
        encoding = "utf-16le-bom" if data.startswith(BOMS["utf-16le-bom"]) else "utf-16be-bom"
        body = data[2:]
        if len(body) % 2:
            return fail(path, f"UTF-16 with an odd number of bytes ({len(data)})")
        units = body if encoding == "utf-16le-bom" else swap_bytes(body)
    else:
        encoding = "utf-8-bom" if data.startswith(BOMS["utf-8-bom"]) else "utf-8"
        body = data[3:] if encoding == "utf-8-bom" else data
        try:
            text = body.decode("utf-8")
        except UnicodeDecodeError as error:
            offset = error.start + len(data) - len(body)
            return fail(path, f"neither UTF-8 (byte offset {offset}) nor UTF-16 with a "
                              "byte-order mark; convert it first (iconv -f ENCODING -t UTF-8)")
        units = text.encode("utf-16-le")
    if 0 in array.array("H", units):  # the machine's order, but 0 reads 0 either way
        return fail(path, "holds U+0000, where the editor's text ends")
    with open(out_path, "wb") as f:
        f.write(units)
    print(encoding)
    return 0


def encode(encoding, in_path):
    with open(in_path, "rb") as f:
        units = f.read()
    if encoding in ("utf-8", "utf-8-bom"):
        # The units came from UTF-8 and the plug-in adds only CR and LF.
        data = units.decode("utf-16-le").encode("utf-8")
    elif encoding == "utf-16le-bom":
        data = units
    elif encoding == "utf-16be-bom":
        data = swap_bytes(units)
    else:
        sys.exit(f"plugin_text.py: unknown encoding {encoding}")
    sys.stdout.buffer.write(BOMS.get(encoding, b"") + data)
    return 0


def fail(path, why):
    print(f"try-plugin: {path}: {why}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "decode":
        sys.exit(decode(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 4 and sys.argv[1] == "encode":
        sys.exit(encode(sys.argv[2], sys.argv[3]))
    sys.exit(__doc__)
