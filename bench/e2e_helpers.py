"""Puts the end-to-end tests' helper modules (tests/e2e) on the import path, so that a
benchmark drives the door with the same caller, door directory and sysop pane as the tests:
`import e2e_helpers` before importing `door_session`, `vekterm` and the others."""

import os
import sys

E2E = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                    "e2e"))
if E2E not in sys.path:
    sys.path.insert(0, E2E)
