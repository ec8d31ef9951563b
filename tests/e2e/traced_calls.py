"""System calls as a systemd unit's filter allows them and as `strace -f` saw a run make
them: what the tests of the hardened units compare."""

import re
import subprocess


def syscall_groups():
    """`systemd-analyze syscall-filter`'s groups: name -> the system calls, nested groups
    expanded."""
    text = subprocess.run(["systemd-analyze", "syscall-filter", "--no-pager"],
                          capture_output=True, text=True, check=True).stdout
    groups, current = {}, None
    for line in text.splitlines():
        if line.startswith("@"):
            current = groups.setdefault(line.strip(), [])
        elif current is not None and line.strip() and not line.strip().startswith("#"):
            current.append(line.strip())

    def expand(name, seen=()):
        calls = set()
        for member in groups.get(name, []):
            calls |= expand(member, seen + (name,)) if member.startswith("@") else {member}
        return calls
    return expand


def filter_calls(lines):
    """The system calls a unit's SystemCallFilter= lines allow (an allow list first)."""
    expand = syscall_groups()
    allowed = set()
    for line in lines:
        deny = line.startswith("~")
        for name in line.lstrip("~").split():
            calls = expand(name) if name.startswith("@") else {name}
            allowed = allowed - calls if deny else allowed | calls
    return allowed


def traced_calls(trace):
    """The system calls in an `strace -f` log, and the address families of the sockets made."""
    calls, families = set(), set()
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            found = re.match(r"\d+\s+(\w+)\((\w*)", line)
            if found:
                calls.add(found.group(1))
                if found.group(1) == "socket":
                    families.add(found.group(2))
    return calls, families
