#!/usr/bin/python3
"""Checks the includes of src/ against the layer rules in src/LAYERS.

Every `#include "..."` of a .h or .cpp file must name its own folder or one
its folder's rule allows; no files may include each other, a .h and its .cpp
counting as one unit, through any number of steps. With a build folder, the
programs named in `program` rules must not hold functions of the folders they
name.

    check_layers.py SRC_DIR [BUILD_DIR]

prints every breach and exits with 1 when there is one."""

import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


class Rules:
    def __init__(self, text):
        self.allowed = {}    # folder -> the folders it may include
        self.programs = {}   # program -> the folders whose code it must not hold
        for number, line in enumerate(text.splitlines(), 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if ':' not in line:
                raise ValueError(f'LAYERS line {number}: no ":" in {line!r}')
            head, tail = (part.strip() for part in line.split(':', 1))
            names = tail.split()
            if head.startswith('program '):
                self.programs[head.split(None, 1)[1]] = names
            else:
                self.allowed[head] = names
        for folder, names in self.allowed.items():
            for name in names:
                if not self.covers(name):
                    raise ValueError(f'LAYERS: {folder} names {name}, which has no rule')

    def covers(self, name):
        """The folders of the rules a name stands for (itself or its rooms)."""
        return [f for f in self.allowed if f == name or f.startswith(name + '/')]

    def folder_of(self, path):
        """The folder of the rules a path of src/ lies in (the deepest), or None."""
        folder = os.path.dirname(path)
        while folder:
            if folder in self.allowed:
                return folder
            folder = os.path.dirname(folder)
        return None

    def may_include(self, folder, target):
        return target == folder or any(target in self.covers(n) for n in self.allowed[folder])


def sources(src_dir):
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(root, name)
                yield os.path.relpath(path, src_dir).replace(os.sep, '/'), path


def includes(path):
    with open(path, encoding='latin-1') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def unit_of(path):
    return os.path.splitext(path)[0]


def cycles(edges):
    """Each cycle of the unit graph once, as the list of its units."""
    found, state, stack = [], {}, []

    def visit(unit):
        state[unit] = 'open'
        stack.append(unit)
        for target in sorted(edges.get(unit, ())):
            if state.get(target) == 'open':
                found.append(stack[stack.index(target):] + [target])
            elif target not in state:
                visit(target)
        stack.pop()
        state[unit] = 'done'

    for unit in sorted(edges):
        if unit not in state:
            visit(unit)
    return found


def check_includes(src_dir, rules):
    errors = []
    edges = {}
    units = {unit_of(rel) for rel, _ in sources(src_dir)}
    for rel, path in sources(src_dir):
        folder = rules.folder_of(rel)
        if folder is None:
            errors.append(f'{rel}: its folder has no rule in LAYERS')
            continue
        for number, name in includes(path):
            target = rules.folder_of(name)
            if target is None:
                errors.append(f'{rel}:{number}: includes "{name}", whose folder has no rule')
            elif not rules.may_include(folder, target):
                errors.append(f'{rel}:{number}: includes "{name}": {folder} may not include {target}')
            unit = unit_of(name)
            if unit in units and unit != unit_of(rel):
                edges.setdefault(unit_of(rel), set()).add(unit)
    for cycle in cycles(edges):
        errors.append('files that include each other: ' + ' -> '.join(cycle))
    return errors


def defined_functions(binary):
    out = subprocess.run(['nm', '-C', '--defined-only', binary], check=True,
                         capture_output=True, text=True).stdout
    return {line.split(' ', 2)[2] for line in out.splitlines() if line[17:19] == 'T '}


def check_programs(build_dir, rules):
    errors = []
    for program, folders in rules.programs.items():
        held = defined_functions(os.path.join(build_dir, program))
        for folder in folders:
            library = os.path.join(build_dir, f'libvek_{folder}.a')
            if not os.path.exists(library):
                errors.append(f'{program}: no library {library} to compare with')
                continue
            shared = sorted(held & defined_functions(library))
            if shared:
                errors.append(f'{program} holds {len(shared)} functions of {folder}/, '
                              f'e.g. {shared[0]}')
    return errors


def check(src_dir, build_dir=None):
    with open(os.path.join(src_dir, 'LAYERS'), encoding='utf-8') as f:
        rules = Rules(f.read())
    errors = check_includes(src_dir, rules)
    if build_dir:
        errors += check_programs(build_dir, rules)
    return errors


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    errors = check(*argv[1:])
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
