#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/ from the worked examples of the
action's JSON form and the templates listing's examples. Run it again after changing an example or
an input format; the files it writes are committed."""
import json
import pathlib
import random
import shutil
import struct

HERE = pathlib.Path(__file__).resolve().parent

# One valid text for each kind the extension sends, and the two debug kinds.
EXAMPLES = {
    "cut": '{"kind":"cut"}',
    "paste": '{"kind":"paste"}',
    "terminal": '{"kind":"terminal","path":"/Users/user/Projects"}',
    "moveTo": '{"kind":"moveTo","path":"/Users/user/Downloads","paths":["/Users/user/Downloads/a.txt","/Users/user/Downloads/b.png"]}',
    "copyTo": '{"kind":"copyTo","paths":["/Volumes/Backup/photo.jpg"]}',
    "newFile": '{"kind":"newFile","path":"/Users/user/Desktop","fileKind":2}',
    "newFromTemplate": '{"kind":"newFromTemplate","path":"/Users/user/Desktop","template":"Report.docx"}',
    "debug": '{"kind":"debug"}',
    "debugAddress": '{"kind":"debugAddress","path":"","paths":[],"fileKind":0,"extra":{"a":[1,null]}}',
}

KINDS = ["newFile", "newFromTemplate", "terminal", "cut", "paste", "moveTo", "copyTo", "debugAddress", "debug"]

# Listings of the templates folder, names separated by NUL.
LISTINGS = {
    "mixed": [".DS_Store", "c.txt", "Alt", "b.docx"],
    "hidden": [".sablon.txt", "not.hidden.txt", "Fatura.xlsx", ".gitkeep"],
    "turkish": ["ılık.txt", "Işık.md", "iş.docx", "İş.docx", "çay.txt", "Çizelge.csv", "Şablon 10", "Şablon 2"],
    "over-cap": [f"Şablon {n}.txt" for n in random.Random(31).sample(range(1, 41), 40)],
}
ODD_NAMES = [b"\xff\xfe.txt", b"line\nfeed.txt", b"tab\there", b"e\xcc\x81t\xc3\xa9.txt", b"x" * 3000]


def encode_seed(record):
    """The encode target's input form: kind, presence bits, then the present fields."""
    def string(text):
        data = text.encode() if isinstance(text, str) else text
        return struct.pack("<H", len(data)) + data

    present = 0
    body = b""
    if "path" in record:
        present |= 1
        body += string(record["path"])
    if "fileKind" in record:
        present |= 2
        body += struct.pack("<q", record["fileKind"])
    if "template" in record:
        present |= 4
        body += string(record["template"])
    if "paths" in record:
        present |= 8
        body += bytes([len(record["paths"])]) + b"".join(string(p) for p in record["paths"])
    return bytes([KINDS.index(record["kind"]), present]) + body


def write(target, files):
    folder = HERE / "corpus" / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)


def main():
    write("decode", {name: text.encode() for name, text in EXAMPLES.items()})

    records = {name: json.loads(text) for name, text in EXAMPLES.items()}
    records["control-characters"] = {"kind": "terminal", "path": "/tmp/\x00\x01\n\t\"\\/\x7f"}
    records["not-utf8"] = {"kind": "copyTo", "paths": ["/ok", b"/\xc3\x28", b"\xed\xa0\x80"]}
    records["extremes"] = {"kind": "newFile", "path": "/", "fileKind": -(2**63)}
    for record in records.values():
        record.pop("extra", None)
    write("encode", {name: encode_seed(record) for name, record in records.items()})

    listings = {name: b"\0".join(n.encode() for n in names) for name, names in LISTINGS.items()}
    listings["odd-names"] = b"\0".join(ODD_NAMES)
    write("menu", listings)


if __name__ == "__main__":
    main()
