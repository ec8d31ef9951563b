/*
 * Calls the widgets one at a time on a fake clock and checks the screen cells, the time that
 * passed and the keys left unread. Keys given straight to the fixture at the current time count as
 * typed ahead, while Later schedules them for after the widget has begun to wait; many of the
 * tests turn on that difference. TextFileTest adds a temporary file for the paging tests, and the
 * boxes that end the door are caught as ProgramEnd.
 */
#include "screens/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/process/program_end.h"
#include "support/door_fixture.h"

namespace vek {
namespace {

using test::DoorFixture;

struct WidgetsTest : ::testing::Test {
  DoorFixture f;
  Widgets w{*f.door, "Test BBS"};
  // Keys that arrive after the widget has started to wait, each call's keys
  // at a later wait than the one before (a key wait idles a second a pass).
  void Later(std::string_view keys) {
    // Starting from the later of the last slot and the present keeps calls in order: two calls at
    // time 0 land at 1500 and 3000, and one made at 10000 lands at 11500.
    next_at_ = std::max(next_at_, f.clock.MonotonicMs()) + 1500;
    f.Keys(keys, next_at_);
  }
  int64_t next_at_ = 0;
};

TEST_F(WidgetsTest, ReadFieldEndsOnEnterOrOnePastTheLimit) {
  struct Case {
    const char* keys;
    const char* result;
  };
  // The limit of 2 is not a cut: a third character ends the input and is returned with it, so a
  // caller must allow for one extra. Backspace on an empty field does nothing, and control
  // characters are dropped. The literals are split because a hex escape would swallow the a or b
  // after it.
  for (const Case& c : {Case{"12\r", "12"}, Case{"123", "123"}, Case{"\b1\b2\r", "2"},
                        Case{"\x01" "a\x1b" "b\r", "ab"}, Case{"\r", ""}}) {
    Later(c.keys);
    EXPECT_EQ(w.ReadField(2), c.result) << c.keys;
  }
  // Typed-ahead keys are thrown away; the third character ends the input
  // at once, leaving what follows unread.
  f.Keys("9");
  Later("abcd");
  EXPECT_EQ(w.ReadField(2), "abc");
  EXPECT_EQ(f.door->DoorGetKey(), 'd');
}

TEST_F(WidgetsTest, ReadFieldEchoesAndStepsBack) {
  // Writing an empty text just places the cursor and colour, so the echo starts at column 5.
  w.WriteAt(5, 3, 15, 0, "");
  Later("ab\b");
  Later("c\r");
  EXPECT_EQ(w.ReadField(5), "ac");
  EXPECT_EQ(f.Text(5, 3, 3), "ac ");
}

TEST_F(WidgetsTest, AskYesNoIgnoresTypedAheadAndOtherKeys) {
  f.Keys("y");
  Later("x1n");
  EXPECT_FALSE(w.AskYesNo("Play again?", 2, 4, 15, 0, 14, 0));
  EXPECT_EQ(f.Text(2, 4, 29), "Play again? [Y]es / [N]o   No");
  EXPECT_EQ(f.Attr(15, 4), 14);  // the key letter
  EXPECT_EQ(f.Attr(16, 4), 15);
  Later("Y");
  EXPECT_TRUE(w.AskYesNo("Again?", 2, 5, 15, 0, 14, 0));
  EXPECT_EQ(f.Text(2, 5, 25), "Again? [Y]es / [N]o   Yes");
}

TEST_F(WidgetsTest, MorePromptAnswers) {
  for (auto [key, answer] : {std::pair{"\r", 'C'}, {"c", 'C'}, {"s", 'S'}, {"xN", 'N'}}) {
    // A colour the prompt does not use itself, so finding 11 afterwards shows that it was
    // restored.
    f.door->DoorSetColor(11, 1);
    f.door->DoorGotoXY(1, 2);
    Later(key);
    EXPECT_EQ(w.MorePrompt(), answer) << key;
    EXPECT_EQ(f.door->DoorForeground(), 11);
  }
  EXPECT_EQ(f.Text(1, 2, 30), "[C]ontinue, [S]top, [N]onstop ");
  // The brackets are yellow and the letters white here, the reverse of AskYesNo.
  EXPECT_EQ(f.Attr(1, 2), 14);
  EXPECT_EQ(f.Attr(2, 2), 15);
}

TEST_F(WidgetsTest, PauseEndsOnAKeyAndLeavesIt) {
  const int64_t start = f.clock.MonotonicMs();
  f.Keys("a");                 // typed ahead: thrown away
  f.Keys("b", start + 1000);  // pressed during the pause
  w.PauseMs(3000);
  const int64_t waited = f.clock.MonotonicMs() - start;
  EXPECT_GE(waited, 1000);
  EXPECT_LE(waited, 1005);
  // Taking the b also empties the keyboard; left there, it would end the next pause at once.
  EXPECT_EQ(f.door->DoorGetKey(), 'b');
  const int64_t again = f.clock.MonotonicMs();
  // The wait goes in whole 5 ms steps and the remainder is dropped: 2003 / 5 is 400 steps, or 2000
  // ms. A key or hang-up is likewise noticed within one step.
  w.PauseMs(2003);  // 400 steps of 5 ms
  EXPECT_EQ(f.clock.MonotonicMs() - again, 2000);
}

TEST(WidgetsHangUp, PauseEndsWhenTheCallerHangsUp) {
  DoorFixture f(true);
  Widgets w(*f.door, "Test BBS", true);
  f.line.HangUp(3000);
  w.PauseMs(10000);
  EXPECT_GE(f.NowMs(), 3000);
  EXPECT_LE(f.NowMs(), 3005);
}

TEST_F(WidgetsTest, ReadKeyFromUpperCasesAndSkipsOthers) {
  Later("zq3d");
  const auto [key, pos] = w.ReadKeyFrom("DBPQ");
  EXPECT_EQ(key, 'Q');
  // Positions count from 1, so Q in "DBPQ" is 4. The d typed later would have given 1.
  EXPECT_EQ(pos, 4);
}

TEST_F(WidgetsTest, AlertAndQuietSwitch) {
  w.Alert();
  EXPECT_EQ(f.screen.Beeps(), 1u);
  w.SetQuiet(true);
  w.Alert();
  EXPECT_EQ(f.screen.Beeps(), 1u);
}

class TextFileTest : public WidgetsTest {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("vek_widgets_" + std::to_string(::getpid()) + ".TXT"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  void WriteLines(int count) {
    std::ofstream out(path_, std::ios::binary);
    for (int i = 1; i <= count; ++i) out << "line " << i << "\r\n";
  }
  std::string path_;
};

// 50 lines make pages of 21, 21 and 8, so there are two prompts and both scheduled keys are used
// up.
TEST_F(TextFileTest, PagesOfExactlyTheGivenLines) {
  WriteLines(50);
  Later("c");
  Later("\r");
  w.ShowTextFile(path_, 21);
  // The last page: lines 43 to 50 on a cleared screen, no prompt after it.
  EXPECT_EQ(f.Text(1, 1, 7), "line 43");
  EXPECT_EQ(f.Text(1, 8, 7), "line 50");
  EXPECT_FALSE(f.ScreenHas("ontinue"));
  EXPECT_FALSE(f.keyboard.KeyWaiting());
}

// The prompt comes as soon as the page is full, before the end of the file is known, so even a
// file of exactly one page asks once and then clears.
TEST_F(TextFileTest, ExactPageEndsWithThePromptAndAClearedScreen) {
  WriteLines(21);
  Later("c");
  w.ShowTextFile(path_, 21);
  EXPECT_FALSE(f.ScreenHas("line"));
}

TEST_F(TextFileTest, NonstopAndStop) {
  WriteLines(50);
  Later("n");
  w.ShowTextFile(path_, 10);
  EXPECT_TRUE(f.ScreenHas("line 50"));
  EXPECT_FALSE(f.ScreenHas("ontinue"));

  Later("s");
  w.ShowTextFile(path_, 10);
  EXPECT_TRUE(f.ScreenHas("line 10"));
  EXPECT_FALSE(f.ScreenHas("line 11"));
}

TEST_F(TextFileTest, MissingFileShowsOnlyThePrompt) {
  f.door->DoorClearScreen();
  // The prompt waits for an answer even without a file, so a key has to be scheduled.
  Later("c");
  w.ShowTextFile(path_ + ".none", 21);
  EXPECT_TRUE(f.ScreenHas("[C]ontinue, [S]top, [N]onstop"));
}

TEST(TextFileClears, AFormFeedIsTheDoorsClearAndAFullPageTakesStatusRow24) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vek_feed_" + std::to_string(::getpid()) + ".TXT"))
                               .string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "\fHEADING\r\n";
    for (int i = 2; i <= 30; ++i) out << "line " << i << "\r\n";
  }
  for (bool ansi : {true, false}) {
    DoorFixture f(/*remote=*/true, ansi);
    Widgets w(*f.door, "Test BBS");
    f.door->DoorWrite("old text");
    f.ClearSent();
    f.CallerKeys("s", 1500);
    // The file's 30 lines overfill a page of 23, so the prompt comes up on row 24, where a status
    // row normally stands.
    w.ShowTextFile(path, 23);
    // The file's bytes but its form feed: with ANSI that is the clear that homes.
    EXPECT_EQ(f.Sent().substr(0, ansi ? 14 : 8), ansi ? "\x1b[2J\x1b[HHEADING" : "\fHEADING") << ansi;
    if (ansi) {
      EXPECT_EQ(f.Sent().find('\f'), std::string::npos);
    }
    // The sysop saw the page whole at the prompt: its heading on row 1, the
    // prompt on row 24, the status on row 25.
    EXPECT_EQ(f.presented.RowText(1).substr(0, 7), "HEADING") << ansi;
    EXPECT_EQ(f.presented.RowText(23).substr(0, 7), "line 23") << ansi;
    EXPECT_EQ(f.presented.RowText(24).substr(0, 11), "[C]ontinue,") << ansi;
    EXPECT_EQ(f.presented.RowText(25).substr(1, 15), "Security Level:") << ansi;
    // Afterwards both status rows are back.
    EXPECT_EQ(f.door->Status().LocalTextRows(), 23);
    EXPECT_EQ(f.Text(2, 24, 8), "John Doe");
  }
  std::filesystem::remove(path);
}

TEST_F(WidgetsTest, FatalErrorBoxCentresAndEndsWithCodeTwo) {
  w.SetQuiet(true);
  // The box is 54 wide inside, so centring these 60 characters loses three at each end and leaves
  // just the m's, while the exception carries the text whole.
  const std::string message = std::string(3, 'a') + std::string(54, 'm') + std::string(3, 'z');
  try {
    w.FatalErrorBox(message);
    ADD_FAILURE() << "returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
    EXPECT_FALSE(end.IsRuntimeError());
    EXPECT_EQ(end.Message(), message);  // for main to repeat on standard error
  }
  EXPECT_EQ(f.screen.Beeps(), 1u);  // even with the quiet switch on
  EXPECT_EQ(f.Text(13, 9, 56), "\xDE" + std::string(20, '\xDF') + "   ERROR!!!  " +
                                   std::string(21, '\xDF') + "\xDD");
  EXPECT_EQ(f.Text(13, 11, 56), "\xDE" + std::string(54, 'm') + "\xDD");
  EXPECT_EQ(f.Text(13, 13, 56),
            "\xDE         PLEASE INFORM THE SYSOP OF THIS ERROR        \xDD");
  EXPECT_EQ(f.Text(13, 14, 56), "\xDE" + std::string(54, '\xDC') + "\xDD");
  EXPECT_EQ(f.Attr(13, 10), 14 + 16 * 4);
  EXPECT_NE(f.Row(16).find("Returning you to Test BBS"), std::string::npos);
  EXPECT_EQ(f.Attr(32, 16), 11);
  EXPECT_EQ(f.clock.MonotonicMs() >= 2000, true);
}

TEST_F(WidgetsTest, ErrorBoxKeepsTheScreenAndReturns) {
  w.WriteAt(1, 1, 7, 0, "kept");
  w.SetQuiet(true);
  const int64_t start = f.clock.MonotonicMs();
  f.Keys("x", start + 10);  // a key does not shorten the box
  w.ErrorBox("No league file");
  EXPECT_GE(f.clock.MonotonicMs() - start, 2000);
  EXPECT_EQ(f.Text(1, 1, 4), "kept");
  EXPECT_NE(f.Row(11).find("No league file"), std::string::npos);
  EXPECT_EQ(f.screen.Beeps(), 1u);
  // White is left as the current colour; unlike MorePrompt, the box does not go back to the 7 set
  // before it.
  EXPECT_EQ(f.door->DoorForeground(), 15);
}

}  // namespace
}  // namespace vek
