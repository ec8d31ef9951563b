"""OILUSER.DAT and HISCORE.DAT written byte for byte and read back field by field.

Texts are length-prefixed: capacity n takes n + 1 bytes, the length byte, the
characters, and zeros for the unused positions. Integers are little-endian.
"""

import os
import struct
from dataclasses import dataclass, field
from typing import List

PLAYER_SIZE = 76
ENTRY_SIZE = 47
HISCORE_SIZE = 549


def pstr(value, capacity):
    """A length-prefixed text of `capacity`: length byte, text, zeros after it."""
    raw = value.encode("cp437")[:capacity]
    return bytes([len(raw)]) + raw + bytes(capacity - len(raw))


def read_pstr(data, offset, capacity):
    """The text of a length-prefixed field, its unused positions checked to be zeros."""
    length = data[offset]
    assert length <= capacity, "length %d over capacity %d at %d" % (length, capacity, offset)
    unused = data[offset + 1 + length:offset + 1 + capacity]
    assert unused == bytes(len(unused)), "unused text positions not zero at %d" % offset
    return data[offset + 1:offset + 1 + length].decode("cp437")


@dataclass
class Player:
    first: str = ""
    last: str = ""
    last_date: str = ""
    extra_days_left: int = 0
    games_left: int = 0
    days_played: int = 0
    games_played: int = 0
    total_money: int = 0
    days: List[int] = field(default_factory=list)  # days of the month played, 1 to 31

    def encode(self):
        flags = bytes(1 if day in self.days else 0 for day in range(1, 32))
        data = (pstr(self.first, 10) + pstr(self.last, 15) + pstr(self.last_date, 8)
                + struct.pack("<BBBhi", self.extra_days_left, self.games_left, self.days_played,
                              self.games_played, self.total_money) + flags)
        assert len(data) == PLAYER_SIZE
        return data

    @staticmethod
    def decode(data):
        assert len(data) == PLAYER_SIZE
        extra, games_left, days_played, games, money = struct.unpack_from("<BBBhi", data, 36)
        flags = data[45:76]
        assert all(flag in (0, 1) for flag in flags), flags
        return Player(read_pstr(data, 0, 10), read_pstr(data, 11, 15), read_pstr(data, 27, 8),
                      extra, games_left, days_played, games, money,
                      [day for day in range(1, 32) if flags[day - 1] == 1])


HEADER = Player(first="1.0")


def write_players(root, players, name="OILUSER.DAT"):
    """OILUSER.DAT (or `name`): the header record, then `players` as records 1, 2, ..."""
    with open(os.path.join(root, name), "wb") as f:
        for player in [HEADER] + list(players):
            f.write(player.encode())


def read_players(root, name="OILUSER.DAT"):
    """Every record of OILUSER.DAT (or `name`), the header first."""
    with open(os.path.join(root, name), "rb") as f:
        data = f.read()
    assert len(data) % PLAYER_SIZE == 0, len(data)
    return [Player.decode(data[i:i + PLAYER_SIZE]) for i in range(0, len(data), PLAYER_SIZE)]


@dataclass
class Entry:
    name: str = "ZZZ"
    last_date: str = " " * 8
    days_played: int = 0
    games_played: int = 0
    total_money: int = 0

    def encode(self):
        return (pstr(self.name, 30) + pstr(self.last_date, 8)
                + struct.pack("<Bhi", self.days_played, self.games_played, self.total_money))

    @staticmethod
    def decode(data):
        days, games, money = struct.unpack_from("<Bhi", data, 40)
        return Entry(read_pstr(data, 0, 30), read_pstr(data, 31, 8), days, games, money)


EMPTY = Entry()


@dataclass
class HighScores:
    maintenance_date: str = ""
    all_time_name: str = "NO ONE"
    all_time_score: int = 0
    last_month_name: str = "NO ONE"
    last_month_score: int = 0
    table: List[Entry] = field(default_factory=list)  # entries 1 to n; the rest are empty

    def encode(self):
        table = (list(self.table) + [EMPTY] * 10)[:10]
        data = (pstr(self.maintenance_date, 8) + pstr(self.all_time_name, 30)
                + struct.pack("<i", self.all_time_score) + pstr(self.last_month_name, 30)
                + struct.pack("<i", self.last_month_score)
                + b"".join(entry.encode() for entry in table))
        assert len(data) == HISCORE_SIZE
        return data

    @staticmethod
    def decode(data):
        assert len(data) == HISCORE_SIZE, len(data)
        return HighScores(read_pstr(data, 0, 8), read_pstr(data, 9, 30),
                          struct.unpack_from("<i", data, 40)[0], read_pstr(data, 44, 30),
                          struct.unpack_from("<i", data, 75)[0],
                          [Entry.decode(data[79 + i * ENTRY_SIZE:79 + (i + 1) * ENTRY_SIZE])
                           for i in range(10)])


def write_high_scores(root, scores, name="HISCORE.DAT"):
    with open(os.path.join(root, name), "wb") as f:
        f.write(scores.encode())


def read_high_scores(root, name="HISCORE.DAT"):
    with open(os.path.join(root, name), "rb") as f:
        return HighScores.decode(f.read())
