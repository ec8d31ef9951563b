"""League files for the door's score screens, built byte for byte.

VOIBBS.DAT (one 4989-byte record with its integrity sum) and MASTIBBS.DAT
(91-byte records, record 0 the header), encoded independently of the door's
own codecs so that a test shows the two agree.
"""

import base64
import hashlib
import hmac
import io
import os
import struct
import zipfile

from records_fixture import pstr, read_pstr

STRING_DIVISOR = 7
SCORE_DIVISOR = 1000
TOTAL_DIVISOR = 3

ENTRY_SIZE = 49
SCORER_SIZE = 35
BBS_SIZE = 91
SCORE_FILE_SIZE = 4989
ENTRIES = 100


class Entry:
    """One league player; an Entry() with no name is an empty slot."""

    def __init__(self, number=0, name="", date="", days=0, games=0, score=0):
        self.number, self.name, self.date = number, name, date
        self.days, self.games, self.score = days, games, score

    def encode(self):
        data = (struct.pack("<h", self.number) + pstr(self.name, 30) + pstr(self.date, 8) +
                struct.pack("<BhI", self.days, self.games, self.score & 0xFFFFFFFF))
        assert len(data) == ENTRY_SIZE
        return data

    @staticmethod
    def decode(data):
        number, = struct.unpack_from("<h", data, 0)
        days, games, score = struct.unpack_from("<Bhi", data, 42)
        return Entry(number, read_pstr(data, 2, 30), read_pstr(data, 33, 8), days, games, score)

    def __eq__(self, other):
        return vars(self) == vars(other)

    def __repr__(self):
        return "Entry(%r)" % vars(self)


def scorer(name, score):
    data = pstr(name, 30) + struct.pack("<i", score)
    assert len(data) == SCORER_SIZE
    return data


def _trunc_div(a, b):
    """Integer division truncating toward zero, as the league's arithmetic does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def _wrap32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def _string_value(text, capacity):
    return _trunc_div(sum(text.encode("cp437")[:capacity]), STRING_DIVISOR)


def integrity_sum(entries):
    """The sum over all 100 entries: a wrapping signed 32-bit total divided by
    the total divisor, of which the low 16 bits are kept, sign-extended."""
    total = 0
    for e in entries:
        for value in (e.number, _string_value(e.name, 30), _string_value(e.date, 8),
                      e.days, e.games, _trunc_div(e.score, SCORE_DIVISOR)):
            total = _wrap32(total + value)
    low = _trunc_div(total, TOTAL_DIVISOR) & 0xFFFF
    return low - 0x10000 if low & 0x8000 else low


def slots(placed):
    """100 entries from {position (1-100): Entry}, every other slot empty."""
    return [placed.get(i, Entry()) for i in range(1, ENTRIES + 1)]


def score_file(entries, date="07/23/95", time="14:05", all_time=("Nobody", 0),
               last_month=("Nobody", 0), sum_delta=0):
    """VOIBBS.DAT's bytes; `sum_delta` is added to the stored integrity sum."""
    assert len(entries) == ENTRIES
    stored = integrity_sum(entries) + sum_delta
    data = (pstr(date, 8) + pstr(time, 5) + struct.pack("<i", stored) +
            scorer(*all_time) + scorer(*last_month) + b"".join(e.encode() for e in entries))
    assert len(data) == SCORE_FILE_SIZE
    return data


class ScoreFile:
    """VOIBBS.DAT read back: its header fields and its 100 entries."""

    def __init__(self, data):
        assert len(data) == SCORE_FILE_SIZE, len(data)
        self.date, self.time = read_pstr(data, 0, 8), read_pstr(data, 9, 5)
        self.stored_sum, = struct.unpack_from("<i", data, 15)
        self.all_time = (read_pstr(data, 19, 30), struct.unpack_from("<i", data, 50)[0])
        self.last_month = (read_pstr(data, 54, 30), struct.unpack_from("<i", data, 85)[0])
        self.entries = [Entry.decode(data[89 + i * ENTRY_SIZE:89 + (i + 1) * ENTRY_SIZE])
                        for i in range(ENTRIES)]

    def sum_holds(self):
        return self.stored_sum == integrity_sum(self.entries)


def read_score_file(path):
    with open(path, "rb") as f:
        return ScoreFile(f.read())


def bbs_record(number, name, sysop="", city="", phone=""):
    data = (struct.pack("<h", number) + pstr(name, 30) + pstr(sysop, 20) + pstr(city, 20) +
            pstr(phone, 15))
    assert len(data) == BBS_SIZE
    return data


def bbs_list(bbss):
    """MASTIBBS.DAT's bytes: the header record, then BBS i as record i.
    `bbss` holds (name, sysop, city, phone) tuples."""
    data = bbs_record(0, "HEADER RECORD", "Version 1.0")
    for number, bbs in enumerate(bbss, start=1):
        data += bbs_record(number, *bbs)
    return data


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


LEAGUE_DIRS = ("INFILES", "OUTFILES", "OUTZIP", "INZIP")


def voibbs_cfg_lines(root, bbs_name="The Oil Well", crash="C", own="1:100/1", hub="1:100/2"):
    """The eleven lines of a VOIBBS.CFG whose netmail and inbound directories lie in `root`."""
    return [own, hub, "Vek Oil", os.path.join(str(root), "netmail"), os.path.join(str(root), "inbound"),
            "INFILES", "OUTFILES", "OUTZIP", "INZIP", bbs_name, crash]


def league_dir(root, lines=None, skip=()):
    """A league utility's program directory in `root`: VOIBBS.CFG (CR LF lines, the
    default ones unless given), the netmail and inbound directories and the four
    working directories, except those named in `skip`."""
    root = str(root)
    lines = voibbs_cfg_lines(root) if lines is None else lines
    with open(os.path.join(root, "VOIBBS.CFG"), "wb") as f:
        for line in lines:
            f.write(line.encode("cp437") + b"\r\n")
    for name in ("netmail", "inbound") + LEAGUE_DIRS:
        if name not in skip:
            os.makedirs(os.path.join(root, name), exist_ok=True)
    return root


def read_bbs_list(path):
    """MASTIBBS.DAT's records as (number, name, sysop, city, phone) tuples, header first."""
    with open(path, "rb") as f:
        data = f.read()
    assert len(data) % BBS_SIZE == 0, "MASTIBBS.DAT is not whole records"
    records = []
    for at in range(0, len(data), BBS_SIZE):
        number = struct.unpack_from("<h", data, at)[0]
        records.append((number, read_pstr(data, at + 2, 30), read_pstr(data, at + 33, 20),
                        read_pstr(data, at + 54, 20), read_pstr(data, at + 75, 15)))
    return records


def daily_file(entries, date="07/12/26", all_time=("", 0), last_month=("", 0)):
    """OIL-<n>.DAT's bytes: ten entries (fewer are padded with empty ones)."""
    entries = list(entries) + [Entry()] * (10 - len(entries))
    data = pstr(date, 8) + scorer(*all_time) + scorer(*last_month) + b"".join(e.encode() for e in entries)
    assert len(data) == 569
    return data


def write_keys(bbs, keys, mode=0o600):
    """VOIBBS.KEY in a program directory: one "address key" line per link."""
    path = os.path.join(bbs, "VOIBBS.KEY")
    write(path, "".join("%s %s\r\n" % item for item in keys.items()).encode())
    os.chmod(path, mode)


def proof_line(key, orig, dest, serial, archive_name, archive):
    """The VOAUTH kludge a sender on a keyed link writes: HMAC-SHA256 under the
    link's key (hexadecimal) over the addresses, serial, archive name and bytes."""
    covered = ("VOIBBS league mail 1\n%s\n%s\n%d\n%s\n" % (
        orig, dest, serial, archive_name.upper())).encode() + archive
    mac = hmac.new(bytes.fromhex(key), covered, hashlib.sha256).digest()
    return "\x01VOAUTH: %d %s\n\r" % (serial, base64.urlsafe_b64encode(mac).decode().rstrip("="))


def league_message(dest, orig, subject, intl=None, header_orig=None, header_dest=None,
                   door="Vek Oil", proof=""):
    """A stored league message (FTS-0001 *.MSG) as a tosser leaves it: the IBBS
    line names `dest` and `orig`; the INTL line and the header's net/node follow
    them unless given otherwise (`intl` "" for no INTL line)."""
    def net_node(address):
        net, node = address.split(":")[1].split("/")
        return int(net), int(node.split(".")[0])

    def field(text, size):
        raw = text.encode("cp437")[:size - 1]
        return raw + bytes(size - len(raw))

    o_net, o_node = net_node(header_orig or orig)
    d_net, d_node = net_node(header_dest or dest)
    intl = orig if intl is None else intl
    text = "\x01IBBS: %s %s \n\r" % (dest, orig)
    if intl:
        text += "\x01INTL %s %s \n\r" % (dest, intl)
    text += "\x01FLAGS DIR KFS\n\r\x01TID: IBBS / %s\n\r%sInterBBS Score File(s) for %s " % (
        door.upper(), proof, door)
    header = (field(door, 36) + field(door, 36) + field(subject, 72) + field("12 Jul 26  01:30:00", 20) +
              struct.pack("<HHHHHH", 1, d_node, o_node, 11, o_net, d_net) + bytes(8) +
              struct.pack("<HHH", 0, 0x0191, 0))
    assert len(header) == 190
    return header + text.encode("cp437") + b"\0"


def zip_bytes(files):
    """A ZIP archive (Info-ZIP's deflate) of `files`, name -> bytes."""
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in files.items():
            z.writestr(name, content)
    return data.getvalue()
