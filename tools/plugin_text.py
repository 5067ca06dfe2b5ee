#!/usr/bin/env python3
"""Moves a text file between its own encoding and the UTF-16LE that
tools/menushot reads and writes, so that what comes back has the file's
bytes wherever the plug-in left the text alone.

    plugin_text.py decode FILE OUT [detected=NAME] [requested=NAME]
        writes FILE's text to OUT as UTF-16LE and prints its form, for encode
    plugin_text.py encode FORM IN
        writes IN (UTF-16LE) to standard output in that form

scripts/try-plugin has the tool read FILE first, so the tool has taken it:
detected=NAME is the encoding the tool found from the bytes (cp932 or
EUC-JP), requested=NAME the one given with --encoding. The rest is the
tool's own rule: a byte-order mark shows UTF-32, UTF-8 or UTF-16 (and for
UTF-16 or UTF-32 asked for, the byte order); anything else is UTF-8.

A form is an encoding, with "+bom" when the file starts with its mark.
UTF-8 and UTF-16 are moved here, UTF-16 unit by unit (unpaired surrogates
included, since the editor holds units); every other encoding goes through
iconv, as in the tool. Refused with exit code 2, as the editor cannot hold
them: a text holding U+0000, where the editor's text ends, and a text that
does not come back from UTF-16 as the same bytes.
"""
import os
import re
import subprocess
import sys

MARKS = {
    "UTF-32LE": b"\xff\xfe\x00\x00",
    "UTF-32BE": b"\x00\x00\xfe\xff",
    "UTF-8": b"\xef\xbb\xbf",
    "UTF-16LE": b"\xff\xfe",
    "UTF-16BE": b"\xfe\xff",
}
# The names the tool edits as cp932 and as EUC-JP, spelt as canonical() spells them.
CP932_NAMES = {"CP932", "WINDOWS31J", "MS932", "SHIFTJIS", "SJIS", "MSKANJI", "CSSHIFTJIS"}
EUCJP_NAMES = {"EUCJP", "UJIS", "CSEUCPKDFMTJAPANESE"}


class Refused(Exception):
    """The editor cannot hold this text."""


def canonical(name):
    """"utf_16-le" and "UTF16LE" are the same name."""
    return name.upper().replace("-", "").replace("_", "")


def marked(data, names):
    """The first of the encodings whose mark data starts with, or None."""
    return next((name for name in names if data.startswith(MARKS[name])), None)


def encoding_of(data, detected, requested):
    """(encoding, has_mark): the encoding as the tool reads data."""
    if detected:
        return ("cp932" if canonical(detected) in CP932_NAMES else detected), False
    if requested:
        name = canonical(requested)
        if name == "UTF8":
            return "UTF-8", data.startswith(MARKS["UTF-8"])
        if name in ("UTF16", "UTF16LE", "UTF16BE"):
            by_mark = marked(data, ["UTF-16LE", "UTF-16BE"])
            if by_mark:
                return by_mark, True
            return ("UTF-16LE" if name == "UTF16LE" else "UTF-16BE"), False
        if name.startswith("UTF32"):
            by_mark = marked(data, ["UTF-32LE", "UTF-32BE"])
            if by_mark:
                return by_mark, True
            return ("UTF-32BE" if name == "UTF32" else requested), False
        if name in CP932_NAMES:
            return "cp932", False
        if name in EUCJP_NAMES:
            return "EUC-JP", False
        return requested, False
    by_mark = marked(data, ["UTF-32LE", "UTF-32BE", "UTF-8", "UTF-16LE", "UTF-16BE"])
    return (by_mark, True) if by_mark else ("UTF-8", False)


def swap_bytes(data):
    swapped = bytearray(data)
    swapped[0::2], swapped[1::2] = data[1::2], data[0::2]
    return bytes(swapped)


def iconv(data, source, target):
    """(converted bytes, None), or (None, the byte offset iconv stopped at)."""
    run = subprocess.run(["iconv", "-f", source, "-t", target], input=data, capture_output=True,
                         env=dict(os.environ, LC_ALL="C"))
    if run.returncode == 0:
        return run.stdout, None
    position = re.search(rb"position (\d+)", run.stderr)
    return None, int(position.group(1)) if position else len(run.stdout)


def to_units(body, encoding, label):
    """body as UTF-16LE units; Refused (with the offset in body) when they
    cannot give back the same bytes. label names the encoding as the user
    or the tool did."""
    if encoding == "UTF-8":
        try:
            return body.decode("utf-8").encode("utf-16-le")
        except UnicodeDecodeError as error:
            raise Refused(f"not UTF-8 at byte offset {{}}", error.start)
    if encoding in ("UTF-16LE", "UTF-16BE"):
        if len(body) % 2:
            raise Refused("UTF-16 with an odd number of bytes; its last one at byte offset {}", len(body) - 1)
        return body if encoding == "UTF-16LE" else swap_bytes(body)
    units, stop = iconv(body, encoding, "UTF-16LE")
    if units is None:
        raise Refused(f"the {label} bytes at byte offset {{}} have no Unicode character, so the editor "
                      "cannot hold them", stop)
    back = from_units(units, encoding)
    if back != body:
        differ = next((i for i, (a, b) in enumerate(zip(back, body)) if a != b), min(len(back), len(body)))
        raise Refused(f"the {label} character at byte offset {{}} comes back from UTF-16 as other bytes (one "
                      "character with two codes, as NEC's and IBM's copies in cp932): the editor would change it",
                      differ)
    return units


def from_units(units, encoding):
    if encoding == "UTF-8":
        # The units came from UTF-8, and the plug-in adds only CR and LF.
        return units.decode("utf-16-le").encode("utf-8")
    if encoding == "UTF-16LE":
        return units
    if encoding == "UTF-16BE":
        return swap_bytes(units)
    data, stop = iconv(units, "UTF-16LE", encoding)
    if data is None:
        raise Refused(f"the text does not go back to {encoding}: a character at UTF-16 byte {{}}", stop)
    return data


def first_nul(units):
    """The index of the first U+0000 unit, or None."""
    return next((i for i in range(0, len(units), 2) if units[i] == 0 and units[i + 1] == 0), None)


def decode(path, out_path, hints):
    with open(path, "rb") as f:
        data = f.read()
    detected, requested = hints.get("detected"), hints.get("requested")
    encoding, has_mark = encoding_of(data, detected, requested)
    mark = MARKS[encoding] if has_mark else b""
    body = data[len(mark):]
    try:
        units = to_units(body, encoding, detected or requested or encoding)
        nul = first_nul(units)
        if nul is not None:
            raise Refused("U+0000 at byte offset {}: the editor's text would end there",
                          len(from_units(units[:nul], encoding)))
    except Refused as refused:
        why, offset = refused.args
        print(f"try-plugin: {path}: {why.format(offset + len(mark))}", file=sys.stderr)
        return 2
    with open(out_path, "wb") as f:
        f.write(units)
    print(encoding + ("+bom" if has_mark else ""))
    return 0


def encode(form, in_path):
    encoding, _, bom = form.partition("+")
    with open(in_path, "rb") as f:
        units = f.read()
    try:
        data = from_units(units, encoding)
    except Refused as refused:
        why, offset = refused.args
        print(f"try-plugin: {why.format(offset)}", file=sys.stderr)
        return 1
    sys.stdout.buffer.write((MARKS[encoding] if bom else b"") + data)
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "decode":
        sys.exit(decode(sys.argv[2], sys.argv[3], dict(arg.split("=", 1) for arg in sys.argv[4:])))
    if len(sys.argv) == 4 and sys.argv[1] == "encode":
        sys.exit(encode(sys.argv[2], sys.argv[3]))
    sys.exit(__doc__)
