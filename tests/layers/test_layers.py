"""The layer rules of src/LAYERS: the real tree keeps them, and the checker
fails a fake tree for each kind of breach (so a wrong include fails ./test)."""

import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import check_layers  # noqa: E402

SOURCE = os.environ.get('VEK_SOURCE_DIR',
                        os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
BUILD = os.environ.get('VEK_BUILD_DIR')
CHECKER = os.path.join(os.path.dirname(__file__), 'check_layers.py')

RULES = """
door:             records platform
records:          platform
platform/line:    platform/files
platform/files:
"""


def tree(root, files, rules=RULES):
    """A fake src/: its LAYERS and files given as {path: [included paths]}."""
    (root / 'LAYERS').write_text(rules)
    for path, included in files.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(''.join(f'#include "{name}"\n' for name in included) + 'int x;\n')
    return str(root)


def test_the_source_tree_keeps_its_layers():
    assert check_layers.check(os.path.join(SOURCE, 'src')) == []


@pytest.mark.skipif(not BUILD, reason='no build folder')
def test_the_programs_link_only_their_layers():
    assert check_layers.check(os.path.join(SOURCE, 'src'), BUILD) == []


def test_a_tree_that_keeps_the_rules_passes(tmp_path):
    src = tree(tmp_path, {
        'door/terminal.cpp': ['door/terminal.h', 'records/player_file.h', 'platform/line/tty.h'],
        'door/terminal.h': [],
        'records/player_file.h': ['platform/files/file_io.h'],
        'platform/line/tty.h': ['platform/files/file_io.h'],
        'platform/files/file_io.h': [],
    })
    assert check_layers.check(src) == []


@pytest.mark.parametrize('path, included, expected', [
    ('records/player_file.h', 'door/widgets.h',
     'records/player_file.h:1: includes "door/widgets.h": records may not include door'),
    # A room of the platform below another may not reach up into it.
    ('platform/files/file_io.h', 'platform/line/tty.h',
     'platform/files/file_io.h:1: includes "platform/line/tty.h": '
     'platform/files may not include platform/line'),
    ('door/terminal.h', 'game/game_state.h',
     'door/terminal.h:1: includes "game/game_state.h", whose folder has no rule'),
    ('ui/console.h', 'platform/files/file_io.h', 'ui/console.h: its folder has no rule in LAYERS'),
])
def test_a_wrong_include_fails(tmp_path, path, included, expected):
    src = tree(tmp_path, {path: [included]})
    assert expected in check_layers.check(src)


def test_files_that_include_each_other_fail_through_any_number_of_steps(tmp_path):
    src = tree(tmp_path, {
        # terminal.cpp -> chat.h, chat.cpp -> terminal.h: the two units include each other.
        'door/terminal.h': [], 'door/terminal.cpp': ['door/terminal.h', 'door/chat.h'],
        'door/chat.h': [], 'door/chat.cpp': ['door/chat.h', 'door/terminal.h'],
        'records/a.h': ['records/b.h'], 'records/b.h': ['records/c.h'],
        'records/c.h': ['records/a.h'],
    })
    assert check_layers.check(src) == [
        'files that include each other: door/chat -> door/terminal -> door/chat',
        'files that include each other: records/a -> records/b -> records/c -> records/a',
    ]


def test_a_rule_naming_an_unknown_folder_is_refused(tmp_path):
    src = tree(tmp_path, {}, rules='door: records\n')
    with pytest.raises(ValueError, match='door names records, which has no rule'):
        check_layers.check(src)


@pytest.mark.skipif(not BUILD, reason='no build folder')
def test_a_program_holding_a_forbidden_folders_code_fails(tmp_path):
    # The league utility holds the platform's code: a rule against it fails.
    src = tree(tmp_path, {}, rules='platform:\nprogram VOIBBS: platform\n')
    errors = check_layers.check(src, BUILD)
    assert len(errors) == 1 and errors[0].startswith('VOIBBS holds ')


def test_the_command_fails_with_the_breach(tmp_path):
    src = tree(tmp_path, {'records/player_file.h': ['door/widgets.h']})
    run = subprocess.run([sys.executable, CHECKER, src], capture_output=True, text=True)
    assert run.returncode == 1
    assert 'records may not include door' in run.stdout
