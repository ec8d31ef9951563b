"""The questions after a game, answered on any caller's terminal."""

import time

from field_player import type_after_drain


SETTLE = 0.4  # screens throw away keys typed before they wait


AFTER_A_GAME = ["Presss a key to continue...", "Would You Like To Play Another Game?",
                "Would You Like To Play Make Up Days?", "Would You Like To View The Scores?"]
FEEDBACK = "Would You Like To Leave The Sysop Feedback?"


def answer_after_game(caller, until, feedback, line_end=""):
    """After a game: N (and `line_end`) to each question, `feedback` to the feedback
    question, until `until` is on the caller's line."""
    mark = len(caller.raw)
    deadline = time.time() + 60
    while until.encode("cp437") not in caller.raw[mark:]:
        assert time.time() < deadline, caller.text()
        caller.pump(0.1)
        fresh = caller.raw[mark:].decode("cp437")
        if FEEDBACK in fresh:
            mark = type_after_drain(caller, feedback + line_end)
        elif any(q in fresh for q in AFTER_A_GAME):
            mark = type_after_drain(caller, "n" + line_end)
