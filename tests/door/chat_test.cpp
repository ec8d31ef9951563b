/*
 * Plays scripted sysop and caller keys, each with a time on the fixture's clock, through ChatMode
 * and compares the screens of both ends. With ANSI the screen is split: the sysop types in rows 1
 * to 10, the caller in rows 12 to 21, with a divider in row 11. Without ANSI both write into one
 * running text. Keys must be queued before the chat is entered, because the call returns only when
 * the chat is over. The remaining tests cover opening the chat from a key wait and losing the
 * carrier.
 */
#include "door/chat.h"

#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.h"

namespace vek::test {
namespace {

// Milliseconds on the fixture's clock. It must lie after the last key of a script, or the chat
// would end before that key is typed.
constexpr int64_t kSysopEsc = 60000;  // the sysop ends every chat here

// RowText gives full rows of 80 columns, so expected text is filled with blanks; a whole-row
// comparison then also catches leftovers to the right of it.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Runs a chat in a remote ANSI session; `script` types the keys. The screens
// of both ends as they were just before the sysop's ESC are kept.
struct SplitChat : ::testing::Test {
  DoorFixture f{/*remote=*/true};
  ScreenBuffer local, caller;

  void Run() {
    // The ESC is queued here, after the test's own keys, so a SplitChat test must queue its script
    // before it calls Run.
    f.SysopKeys("\x1b", kSysopEsc);
    ChatMode(*f.door);
    local = f.presented;
    caller = f.CallerScreenAtPresent();
  }
  // The row at both ends.
  void ExpectRow(int row, const std::string& text) {
    EXPECT_EQ(local.RowText(row), Padded(text)) << "local row " << row;
    EXPECT_EQ(caller.RowText(row), Padded(text)) << "caller's row " << row;
  }
};

TEST_F(SplitChat, DrawsTheDividerAndColoursEachHalf) {
  f.SysopKeys("s", 100);
  f.CallerKeys("c", 200);
  Run();
  std::string divider(80, '\xCD');
  // Offset 32 puts the 13 characters in columns 33 to 45. Column 34 is therefore inside the
  // brackets and column 45 is the closing one, which has the divider's colour again.
  divider.replace(32, 13, "[ Chat Mode ]");
  ExpectRow(11, divider);
  EXPECT_EQ(local.At(1, 11).attr, 0x0E);
  EXPECT_EQ(local.At(34, 11).attr, 0x0A);
  EXPECT_EQ(local.At(45, 11).attr, 0x0E);
  EXPECT_EQ(local.At(1, 1), (Cell{'s', 0x0F}));
  EXPECT_EQ(local.At(1, 12), (Cell{'c', 0x0B}));
  EXPECT_EQ(caller.At(1, 12), (Cell{'c', 0x0B}));
  EXPECT_FALSE(f.session.ChatActive);
}

TEST_F(SplitChat, EightyCharactersWithoutASpaceStartTheNextLine) {
  // The b is the 80th character. A line holds 79, so with no space to break at, the b alone moves
  // down.
  f.SysopKeys(std::string(79, 'a') + "b", 100);
  Run();
  ExpectRow(1, std::string(79, 'a'));
  ExpectRow(2, "b");
}

TEST_F(SplitChat, AWordAcrossColumnEightyIsCarriedOver) {
  // 70 x's, a space and eight letters fill columns 1 to 79. The i would be the 80th, so the word
  // begun in column 72 moves to row 13 and is erased from row 12. The j, typed later, shows that
  // typing goes on behind the moved word.
  f.CallerKeys(std::string(70, 'x') + " abcdefgh" + "i", 100);
  f.CallerKeys("j", 200);
  Run();
  ExpectRow(12, std::string(70, 'x'));
  ExpectRow(13, "abcdefghij");
}

TEST_F(SplitChat, ASpaceInColumnSeventyNineGoesToTheNextLine) {
  f.SysopKeys(std::string(78, 'a') + " b", 100);
  Run();
  // A blank in column 79 looks the same as an empty cell, so the row check cannot tell whether it
  // was sent. The bytes can: the cursor move follows the last a directly.
  EXPECT_NE(f.Sent().find("a\x1b[2;1Hb"), std::string::npos);
  ExpectRow(1, std::string(78, 'a'));
  ExpectRow(2, "b");
}

TEST_F(SplitChat, BackspaceErasesButNotPastColumnOne) {
  // The first two backspaces meet an empty line and do nothing; the third removes the b.
  f.SysopKeys("\b\bab\bc", 100);
  Run();
  ExpectRow(1, "ac");
}

TEST_F(SplitChat, EscapeFromTheCallerIsShownNotObeyed) {
  f.CallerKeys("\x1bx", 100);
  Run();
  EXPECT_EQ(local.At(1, 12).ch, 0x1B);
  EXPECT_EQ(local.At(2, 12).ch, 'x');
  EXPECT_EQ(f.NowMs(), kSysopEsc);  // only the sysop's ESC ended it
}

// Enter on a half's last row keeps its last four rows at its top.
TEST_F(SplitChat, EnterOnTheLastRowScrollsEachHalf) {
  struct Half {
    bool sysop;
    int top, restart, bottom;
  };
  // The first Half is the sysop's and the second the caller's. In each, restart is top + 4, the
  // row below the four that are kept.
  for (Half h : {Half{true, 1, 5, 10}, Half{false, 12, 16, 21}}) {
    SCOPED_TRACE(h.sysop ? "sysop" : "caller");
    DoorFixture g{true};
    std::string lines;
    // Ten lines fill the ten rows, and the Enter after L10 scrolls: L7 to L10 move to the top four
    // rows and Z is typed on the fifth. The rows below must be blank.
    for (int i = 1; i <= 10; ++i) lines += "L" + std::to_string(i) + "\r";
    lines += "Z";
    if (h.sysop) {
      g.SysopKeys(lines, 100);
    } else {
      g.CallerKeys(lines, 100);
    }
    g.SysopKeys("\x1b", kSysopEsc);
    ChatMode(*g.door);
    ScreenBuffer ends[] = {g.presented, g.CallerScreenAtPresent()};
    for (const ScreenBuffer& s : ends) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(s.RowText(h.top + i), Padded("L" + std::to_string(7 + i)));
      EXPECT_EQ(s.RowText(h.restart), Padded("Z"));
      for (int r = h.restart + 1; r <= h.bottom; ++r) EXPECT_EQ(s.RowText(r), Padded("")) << r;
      EXPECT_EQ(s.At(1, 11).ch, 0xCD);
    }
  }
}

TEST(ChatMode, F10OpensItAndESCRestoresTheGameScreenAtBothEnds) {
  DoorFixture f(true);
  f.DrawTestScreen();
  ScreenBuffer local_before = f.screen;
  ScreenBuffer caller_before = f.CallerScreen();
  // 0x44 is the scan code of F10. Nothing happens until DoorGetKey below reads it, runs the whole
  // chat inside its wait, and then returns the first key typed after the ESC.
  f.SysopExtended(0x44);
  f.SysopKeys("hello sysop", 100);
  f.CallerKeys("hello caller\r", 200);
  f.SysopKeys("\x1b", 1000);
  f.CallerKeys("k", 2000);
  EXPECT_EQ(f.door->DoorGetKey(), 'k');
  EXPECT_NE(f.Sent().find("hello sysop"), std::string::npos);
  EXPECT_FALSE(f.session.ChatActive);
  ExpectRepainted(f.screen, local_before);
  ExpectRepainted(f.CallerScreen(), caller_before);
  EXPECT_EQ(f.screen.WhereX(), 12);
  EXPECT_EQ(f.screen.WhereY(), 7);
  EXPECT_EQ(f.screen.Attr(), 0x1E);
  EXPECT_EQ(f.Text(2, 24, 8), "John Doe");
}

// Without ANSI both sides type into one running text.
TEST(LineChat, ParagraphsWrapAndTheEndMessages) {
  DoorFixture f(true, /*ansi=*/false);
  // The ANSI probe stays unanswered for 3 seconds first.
  f.CallerKeys("hi\r", 4000);
  f.CallerKeys("yo", 4500);
  // The leading Enter closes the caller's "yo" and leaves a blank row. 75 a's and a space take 76
  // columns, so "word" would reach column 80 and wraps to the next row.
  f.SysopKeys("\r" + std::string(75, 'a') + " word", 5000);
  f.SysopKeys("\x1b", 6000);
  ChatMode(*f.door);
  const ScreenBuffer& s = f.presented;  // before the closing pause
  EXPECT_EQ(s.RowText(2), Padded("Chat mode entered.........."));
  EXPECT_EQ(s.RowText(3), Padded(""));
  EXPECT_EQ(s.RowText(4), Padded("hi"));
  EXPECT_EQ(s.RowText(5), Padded(""));
  EXPECT_EQ(s.RowText(6), Padded("yo"));
  EXPECT_EQ(s.RowText(7), Padded(""));
  EXPECT_EQ(s.RowText(8), Padded(std::string(75, 'a') + "  "));
  EXPECT_EQ(s.RowText(9), Padded("word"));
  EXPECT_EQ(s.RowText(10), Padded("Chat mode ended.........."));
  EXPECT_EQ(f.CallerScreenAtPresent().RowText(9), Padded("word"));
  EXPECT_FALSE(f.session.ChatActive);
}

TEST(LineChat, CarrierLossEndsTheProgramSilently) {
  DoorFixture f(true, false);
  f.line.HangUp(5000);
  // The end of the program reaches the test as a value, so its exit code can be checked like any
  // other result.
  auto end = DoorFixture::Ends([&] { ChatMode(*f.door); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  EXPECT_FALSE(end->IsRuntimeError());
  EXPECT_FALSE(f.ScreenHas("Carrier"));
  // The line drops at 5000 ms, so the loss must be noticed within 200 ms.
  EXPECT_LT(f.NowMs(), 5200);
}

}  // namespace
}  // namespace vek::test
