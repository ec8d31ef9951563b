#include "door/terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/signals.h"
#include "support/door_fixture.h"

namespace vek::test {
namespace {

const std::string kEsc = "\x1b";

// --- Output bytes -------------------------------------------------------------

// --- The sysop's keys while the caller does not read ---------------------------

bool PresentedHas(const DoorFixture& f, std::string_view text) {
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    std::string line;
    for (int col = 1; col <= ScreenBuffer::kCols; ++col) line.push_back(static_cast<char>(f.presented.At(col, row).ch));
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(KeysWhileSending, F9EndsAWaitingSendAtOnceAndF7ShowsAtOnce) {
  DoorFixture f(/*remote=*/true);
  f.line.stalled_until_ms = 2500;
  f.keyboard.Extended(0x41, 2000);  // F7
  f.door->DoorWrite("a listing the caller does not read");
  EXPECT_EQ(f.session.MinutesAllowed, 65);
  EXPECT_TRUE(PresentedHas(f, "Time Left : 65"));  // shown before the send ended

  f.line.stalled_until_ms = DoorFixture::Ms(10);
  f.keyboard.Type("ab", 3000);  // character keys wait for the door's next read
  f.keyboard.Extended(0x43, 4000);  // F9
  auto end = f.Ends([&] {
    f.door->DoorWrite("more of it");
    f.door->FlushOutput();
  });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  EXPECT_LT(f.NowMs(), 4250);
  EXPECT_TRUE(f.door->LocalKeyWaiting());
  EXPECT_EQ(f.door->SysopKey(), 'a');
}

TEST(KeysWhileSending, F10EndsTheWaitingSendAndTheChatOpensAfterIt) {
  // F10 a moment into the wait: the chat's frame waits for the line as any
  // output does. F10 once the line has taken nothing for a second (a caller
  // who does not read): the chat goes on without waiting, its frame dropped.
  for (int64_t f10_at : {int64_t{300}, int64_t{1000}}) {
    DoorFixture f(/*remote=*/true);
    f.line.stalled_until_ms = DoorFixture::Ms(1);
    f.keyboard.Extended(0x44, f10_at);                 // F10
    f.keyboard.Type("\x1b", DoorFixture::Ms(1, 10));  // the sysop's ESC ends the chat
    f.door->DoorWrite("a listing the caller does not read");
    EXPECT_GE(f.NowMs(), DoorFixture::Ms(1, 10));  // the chat ran
    EXPECT_FALSE(f.session.ChatActive);
    const bool waited = f10_at < 1000;
    EXPECT_EQ(f.Sent().find(" Chat Mode ") != std::string::npos, waited) << f10_at;
    // The send was dropped: the text reaches the caller only in the repaint after the chat.
    ASSERT_NE(f.Sent().find("a listing"), std::string::npos) << f10_at;
    if (waited) {
      EXPECT_GT(f.Sent().find("a listing"), f.Sent().find(" Chat Mode "));
    }
  }
}

TEST(KeysWhileSending, ACallerWhoNeverReadsIsEndedByTheLimits) {
  struct Case {
    int minutes_allowed;
    std::string_view message;
    int64_t by_ms;
  } cases[] = {{60, "Keyboard input time has expired!", DoorFixture::Ms(3, 2)},
               {2, "Sorry, your time has expired!", DoorFixture::Ms(2, 2)}};
  for (const Case& c : cases) {
    DoorFixture f(/*remote=*/true);
    f.session.MinutesAllowed = static_cast<int16_t>(c.minutes_allowed);
    f.line.stalled_until_ms = DoorFixture::Ms(600);
    auto end = f.Ends([&] {
      for (int i = 0; i < 100; ++i) f.door->DoorWriteLn("a line of a long listing");
    });
    ASSERT_TRUE(end) << c.message;
    EXPECT_EQ(end->Code(), 0);
    EXPECT_TRUE(f.ScreenHas(c.message));
    EXPECT_LT(f.NowMs(), c.by_ms) << c.message;
    EXPECT_GT(f.NowMs(), c.by_ms - 5000) << c.message;
  }
}

TEST(DoorOutput, ColourGotoClearAndLineEndBytesWithAnsi) {
  DoorFixture f(/*remote=*/true);
  // Colours use the PC numbering, where red and blue are swapped against ANSI. For 14 on 1, 14 is
  // 8 + 6: the 8 becomes "1" (bright), 6 becomes 33, and blue 1 becomes 44. A background of 8 or
  // more sends "5" (blink) and its low three bits, so 12 gives 5 and 41.
  struct {
    int fg, bg;
    std::string bytes;
  } colours[] = {{14, 1, "\x1b[0;1;33;44m"}, {7, 8, "\x1b[0;5;37;40m"},
                 {7, 0, "\x1b[0;37;40m"},    {15, 12, "\x1b[0;5;1;37;41m"},
                 {0, 7, "\x1b[0;30;47m"}};
  for (const auto& c : colours) {
    f.ClearSent();
    f.door->DoorSetColor(c.fg, c.bg);
    EXPECT_EQ(f.Sent(), c.bytes);
    // The local attribute packs both numbers into one byte: 15 on 12 is 15 + 16 * 12 = 207, or
    // 0xCF, with the top bit as blink.
    EXPECT_EQ(f.screen.Attr(), c.fg + 16 * c.bg);
  }

  f.ClearSent();
  // The method takes column, then row, but the escape sequence carries row first.
  f.door->DoorGotoXY(5, 12);
  EXPECT_EQ(f.Sent(), "\x1b[12;5H");
  EXPECT_EQ(f.screen.WhereX(), 5);
  EXPECT_EQ(f.screen.WhereY(), 12);

  f.door->DoorSetColor(14, 1);
  f.ClearSent();
  f.door->DoorWriteLn("hi");
  // The line break goes out in grey on black, and the colour is set again afterwards. A terminal
  // that fills a new row with the current background would otherwise spread the blue across it.
  EXPECT_EQ(f.Sent(), "hi\x1b[0;37;40m\r\n\x1b[0;1;33;44m");
  EXPECT_EQ(f.screen.Attr(), 0x1E);
  EXPECT_EQ(f.screen.WhereY(), 13);

  f.ClearSent();
  f.door->DoorClearScreen();
  EXPECT_EQ(f.Sent(), "\x1b[2J\x1b[H");  // xterm-type terminals do not home on the clear alone
  EXPECT_EQ(f.Text(2, 24, 8), "John Doe");  // status rows drawn again
}

TEST(DoorOutput, WithoutAnsiOnlyPlainBytesAndNoLocalChange) {
  DoorFixture f(/*remote=*/true, /*ansi=*/false);
  f.screen.GotoXY(3, 4);
  f.door->DoorSetColor(14, 1);
  f.door->DoorGotoXY(5, 12);
  // Without ANSI the colour and cursor calls are dropped at both ends, not just on the line, so
  // the local screen keeps showing what the caller sees.
  EXPECT_EQ(f.Sent(), "");
  EXPECT_EQ(f.screen.Attr(), 0x07);
  EXPECT_EQ(f.screen.WhereX(), 3);
  EXPECT_EQ(f.screen.WhereY(), 4);
  f.door->DoorWriteLn("hi");
  EXPECT_EQ(f.Sent(), "hi\r\n");
  f.ClearSent();
  f.door->DoorClearScreen();
  EXPECT_EQ(f.Sent(), "\x0c");
}

TEST(DoorOutput, BeepGoesToTheCallerOnlyInARemoteSession) {
  DoorFixture remote(true);
  remote.door->DoorBeep();
  EXPECT_EQ(remote.Sent(), "\x07");
  EXPECT_EQ(remote.screen.Beeps(), 0u);

  DoorFixture local(false);
  local.door->DoorBeep();
  EXPECT_EQ(local.screen.Beeps(), 1u);
  EXPECT_EQ(local.Sent(), "");
}

TEST(DoorOutput, WriteReachesBothEndsAndForegroundBackgroundSplitTheAttribute) {
  DoorFixture f(true);
  f.door->DoorSetColor(15, 12);  // background 12 = red with blink
  // The sequence passes to the caller unchanged and is also carried out on the local screen, which
  // is why "OK" is found at column 3 of row 3.
  f.door->DoorWrite("\x1b[3;3HOK");
  EXPECT_EQ(f.Text(3, 3, 2), "OK");
  EXPECT_EQ(f.Sent(), "\x1b[0;5;1;37;41m\x1b[3;3HOK");
  EXPECT_EQ(f.door->DoorForeground(), 15);
  EXPECT_EQ(f.door->DoorBackground(), 12);
}

// --- Line input -----------------------------------------------------------------

TEST(DoorReadLine, LimitBackspaceAndControlCharacters) {
  // In the second case the first backspace meets an empty line and is neither stored nor echoed;
  // the later one removes "b", leaving "ac". Characters past the limit are dropped without echo.
  // ESC and other control characters count as text, and a maximum of zero or less means 80.
  struct {
    int maximum;
    std::string typed;
    std::string result;
    std::string echo;  // what the caller sees before the line end
  } cases[] = {
      {3, "abcd\r", "abc", "abc"},
      {3, "\bab\bc\r", "ac", "ab\bc"},
      {5, "\x1b\x01z\r", "\x1b\x01z", "\x1b\x01z"},
      {0, std::string(81, 'x') + "\r", std::string(80, 'x'), std::string(80, 'x')},
      {-4, std::string(81, 'y') + "\r", std::string(80, 'y'), std::string(80, 'y')},
  };
  for (const auto& c : cases) {
    DoorFixture f(true, /*ansi=*/false);
    f.Keys(c.typed);
    EXPECT_EQ(f.door->DoorReadLine(c.maximum), c.result) << c.typed;
    EXPECT_EQ(f.Sent(), c.echo + "\r\n") << c.typed;
  }
}

TEST(DoorReadLine, BackspaceErasesLocally) {
  DoorFixture f(false);
  f.Keys("abc\b\r");
  EXPECT_EQ(f.door->DoorReadLine(10), "ab");
  // The blank in the third column shows that the backspace wiped the "c" on the screen and did not
  // just move the cursor.
  EXPECT_EQ(f.Text(1, 1, 3), "ab ");
  EXPECT_EQ(f.screen.WhereY(), 2);
}

// --- Key waits under supervision --------------------------------------------------

TEST(DoorGetKey, KeysFromEitherEndTheLocalOneFirst) {
  DoorFixture f(true);
  f.CallerKeys("c");
  f.SysopKeys("s");
  EXPECT_TRUE(f.door->DoorKeyWaiting());
  // The caller's key was queued first, yet the local one is returned first: the order is by
  // source, not by arrival.
  EXPECT_EQ(f.door->DoorGetKey(), 's');
  EXPECT_EQ(f.door->DoorGetKey(), 'c');
  EXPECT_FALSE(f.door->DoorKeyWaiting());
  // At one minute thirty the wait has already passed its first minute mark, so this also shows
  // that one mark alone ends nothing. The "ate" left over is what DrainKeys has to remove.
  f.CallerKeys("late", DoorFixture::Ms(1, 30));
  EXPECT_EQ(f.door->DoorGetKey(), 'l');
  EXPECT_EQ(f.NowMs(), DoorFixture::Ms(1, 30));  // the wait ended as the key came
  f.door->DrainKeys();
  EXPECT_FALSE(f.door->DoorKeyWaiting());
}

TEST(DoorGetKey, CallersCursorKeysAreOneKeyAndALoneEscWaitsForItsDelay) {
  DoorFixture f(true);
  // Only a cursor key waiting is no key: nothing to drain, nothing for a pause.
  f.CallerKeys("\x1b[B");
  EXPECT_FALSE(f.door->DoorKeyWaiting());
  f.door->DrainKeys();  // returns at once
  f.CallerKeys("\x1bOPx");
  // ESC O P is a function key sequence. DoorGetKey discards it whole and goes on to "x"; returning
  // its bytes one by one would look like ESC, "O" and "P" typed by the caller.
  EXPECT_EQ(f.door->DoorGetKey(), 'x');

  // The screens that use them get them as extended keys.
  f.CallerKeys("\x1b[D");
  // Extended keys have character 0 and the PC scan code, here 0x4B for cursor left.
  EXPECT_EQ(f.door->DoorGetAnyKey(), (RemoteKey{0, 0x4B}));

  // A lone ESC is the ESC key once the delay has passed without more.
  int64_t at = f.NowMs() + 1000;
  f.CallerKeys("\x1b", at);
  EXPECT_EQ(f.door->DoorGetKey(), 0x1B);
  // The delay counts from the arrival of the ESC, not from the start of the wait, which began a
  // second earlier.
  EXPECT_GE(f.NowMs(), at + RemoteKeyDecoder::kDefaultEscTimeoutMs);
  EXPECT_LT(f.NowMs(), at + 2 * RemoteKeyDecoder::kDefaultEscTimeoutMs);
}

TEST(DoorGetKey, ThreeMinuteMarksWithoutAKeyEndTheSession) {
  // Marks at the first whole seconds past 60, 120 and 180, then the pause;
  // the idle waits never sleep past a mark.
  for (auto [hundredths, ends_at] : {std::pair{0, 184000}, std::pair{50, 183500}}) {
    DoorFixture f(true, true, DateTime{2026, 12, 22, 10, 0, 0, hundredths});
    auto end = f.Ends([&] { f.door->DoorGetKey(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Code(), 0);
    EXPECT_FALSE(end->IsRuntimeError());
    EXPECT_EQ(f.NowMs(), ends_at);
    EXPECT_TRUE(f.ScreenHas("Keyboard input time has expired!"));
    EXPECT_NE(f.Sent().find("\x1b[23;1H\x1b[0;1;33;40m"), std::string::npos);
    EXPECT_NE(f.Sent().find("Keyboard input time has expired!"), std::string::npos);
    EXPECT_EQ(f.session.EndReason, "Keyboard input time has expired!");  // for the BBS's log
  }
}

TEST(DoorGetKey, AKeyJustBeforeTheThirdMarkArrives) {
  DoorFixture f(false);
  // 182900 ms is 100 ms before the third mark, so the key must still win.
  f.Keys("k", 182900);
  EXPECT_EQ(f.door->DoorGetKey(), 'k');
}

TEST(DoorGetKey, AKeyEveryTwoMinutesNeverEndsTheSession) {
  DoorFixture f(true);
  // Raised so that the time limit stays out of the way: the loop uses 40 minutes, and only the
  // inactivity count is under test.
  f.session.MinutesAllowed = 120;
  for (int i = 1; i <= 20; ++i) {
    // Each wait passes one minute mark or more. If the count were carried over from key to key
    // instead of starting afresh, the second wait would end the session.
    f.Keys("x", f.NowMs() + DoorFixture::Ms(2));
    ASSERT_FALSE(f.Ends([&] { EXPECT_EQ(f.door->DoorGetKey(), 'x'); })) << i;
  }
  EXPECT_EQ(f.NowMs(), DoorFixture::Ms(40));
}

TEST(DoorGetKey, TimeUsedUpEndsTheSession) {
  DoorFixture f(false);
  f.session.SessionStart = SessionTime{9, 58, 0};
  f.session.MinutesAllowed = 3;  // one minute left
  f.Keys("late", DoorFixture::Ms(2));
  auto end = f.Ends([&] { f.door->DoorGetKey(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  EXPECT_EQ(f.NowMs(), 61000);  // the limit at 10:01:00, then the pause
  EXPECT_TRUE(f.ScreenHas("Sorry, your time has expired!"));
  EXPECT_EQ(f.session.EndReason, "Sorry, your time has expired!");
}

TEST(DoorGetKey, AWaitAcrossMidnightCountsItsMinuteMarks) {
  DoorFixture f(true, true, DateTime{2026, 12, 22, 23, 59, 30, 0});
  auto end = f.Ends([&] { f.door->DoorGetKey(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(f.NowMs(), 184000);
  EXPECT_TRUE(f.ScreenHas("Keyboard input time has expired!"));
  EXPECT_EQ(f.door->Status().MinutesOnline(), 3);
}

TEST(DoorGetKey, CarrierLostBeforeOrDuringAWaitEndsAtOnceWithTheMessage) {
  for (int64_t hangup : {int64_t{0}, int64_t{30000}}) {
    DoorFixture f(true);
    f.line.HangUp(hangup);
    auto end = f.Ends([&] { f.door->DoorGetKey(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Code(), 0);
    EXPECT_FALSE(end->IsRuntimeError());
    EXPECT_EQ(f.NowMs(), hangup);  // no inactivity wait, no pause
    EXPECT_TRUE(f.ScreenHas("Loss of Carrier Detected!  Returning to BBS!"));
    EXPECT_EQ(f.session.EndReason, "Loss of Carrier Detected!  Returning to BBS!");
  }
}

// A caller who hangs up during a pause (the computer's turn, the summary,
// a drill) ends it within a slice; a local session's pause runs its course.
TEST(WaitMs, AHangUpEndsThePauseAtOnce) {
  for (int64_t hangup : {int64_t{0}, int64_t{1200}}) {
    DoorFixture f(true);
    f.line.HangUp(hangup);
    // WaitMs itself returns normally after a hang-up. The session ends only at the next key wait,
    // so code that runs after a pause must expect the caller to be gone.
    f.door->WaitMs(10000);
    EXPECT_LE(f.NowMs(), hangup + 50) << hangup;
    EXPECT_TRUE(f.door->HungUp());
    auto end = f.Ends([&] { f.door->DoorGetKey(); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Code(), 0);
  }
  DoorFixture local(false);
  local.door->WaitMs(10000);
  EXPECT_EQ(local.NowMs(), 10000);
  EXPECT_FALSE(local.door->HungUp());
}

TEST(DoorGetKey, IdleWaitPresentsTheScreenAndBlocksAtMostASecond) {
  DoorFixture f(false);
  int waits = 0;
  int longest = 0;
  DoorDevices devices;
  devices.clock = &f.clock;
  devices.screen = &f.screen;
  devices.keyboard = &f.keyboard;
  devices.present = [&] { ++f.presents; };
  // Standing in for the real blocking wait, this moves the clock by exactly the time asked for.
  // Without that the key would never fall due and DoorGetKey would loop forever.
  devices.wait_for_input = [&](int ms) {
    ++waits;
    longest = std::max(longest, ms);
    f.clock.Advance(ms);
  };
  Door door(f.session, devices);
  f.Keys("k", 5500);
  EXPECT_EQ(door.DoorGetKey(), 'k');
  // A key at 5500 ms falls in the sixth second, so six waits of at most 1000 ms reach it. Longer
  // waits would delay the work done between them.
  EXPECT_EQ(waits, 6);
  EXPECT_EQ(longest, 1000);
  EXPECT_GE(f.presents, waits);
}

// --- Remote byte waits and probes ------------------------------------------------

TEST(WaitRemoteByte, TimesOutAfterEighteenTicksASecond) {
  DoorFixture f(true);
  uint32_t start = f.clock.BiosTicks();
  EXPECT_EQ(f.door->WaitRemoteByte(3), -1);
  // The timeout is 3 * 18 = 54 BIOS ticks. At about 18.2 ticks a second that is some 2967 ms,
  // slightly less than three seconds, and the probe tests below expect the same figure.
  EXPECT_EQ(f.clock.BiosTicks() - start, 54u);

  f.CallerKeys("\xFE", f.NowMs() + 500);
  // A high byte must come back as 254. Were it sign-extended it would be negative, and 0xFF could
  // not be told from the -1 of a timeout.
  EXPECT_EQ(f.door->WaitRemoteByte(3), 0xFE);
}

TEST(WaitRemoteByte, CarrierLossEndsSilently) {
  DoorFixture f(true);
  f.line.HangUp(1000);
  auto end = f.Ends([&] { f.door->WaitRemoteByte(3); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  // Unlike DoorGetKey, this wait shows no message at either end when the carrier drops.
  EXPECT_EQ(f.Sent(), "");
  EXPECT_FALSE(f.ScreenHas("Carrier"));
}

// ESC [ 6 n asks the terminal for its cursor position. The four groups of backspace, blank,
// backspace wipe the four characters of the request from a terminal that prints them instead of
// answering; the shorter RIP request has three.
const std::string kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";
const std::string kRipProbe = "\x1b[!\b \b\b \b\b \b";

TEST(Probes, AnAnsiAnswerIsTakenWholeAndEndsTheWaitWhenComplete) {
  struct {
    std::string answer;  // empty: silence
    int32_t baud;
    bool expected;
    int64_t waited_ms;  // until the result; answers arrive at 100 ms
  } cases[] = {
      {"\x1b[12;40R", 14400, true, 100},
      {"\x1b[12;40", 14400, true, 1100},  // never ends: a second of silence
      {"", 14400, false, 2967},
      {"", 1200, false, 5934},
      {"garbage", 14400, false, 100},
  };
  for (const auto& c : cases) {
    DoorFixture f(true);
    f.session.BaudRate = c.baud;
    f.CallerKeys("typed ahead");
    if (!c.answer.empty()) f.CallerKeys(c.answer, 100);
    bool found = f.door->DetectAnsi();
    EXPECT_EQ(found, c.expected) << c.answer;
    EXPECT_EQ(f.Sent(), kAnsiProbe);
    if (c.expected) {
      EXPECT_FALSE(f.line.ComDataWaiting()) << "the answer is consumed";
    }
    EXPECT_NEAR(static_cast<double>(f.NowMs()), c.waited_ms, 60) << c.answer << " " << c.baud;
  }
}

TEST(Probes, BothProbesGoOutTogetherAndTheAnswersAreReadInOrder) {
  struct {
    const char* terminal;
    std::vector<std::pair<std::string, int64_t>> answers;  // bytes and when they arrive
    bool rip, ansi;
    int64_t waited_ms;
    std::string left;  // what stays for the caller's keys
  } cases[] = {
      {"ANSI at once", {{"\x1b[1;1R", 20}}, false, true, 20, ""},
      {"RIP and ANSI", {{"RIPSCRIP015400\x1b[1;1R", 20}}, true, true, 20, ""},
      {"RIP text torn", {{"RIPSC", 20}, {"RIP015400", 300}, {"\x1b[5;9R", 400}}, true, true, 400, ""},
      {"short RIP text", {{"RIPTERM\x1b[1;1R", 20}}, true, true, 20, ""},
      // A RIP text that stops short is taken until a second of silence.
      {"RIP text cut short", {{"RIPTERM", 20}}, true, false, 3987, ""},
      {"RIP, no ANSI", {{"RIPSCRIP015400", 20}}, true, false, 2987, ""},
      {"ANSI after 2 s", {{"\x1b[24;80R", 2000}}, false, true, 2000, ""},
      {"nothing", {}, false, false, 5967, ""},  // both probes' waits
      {"key after the report", {{"\x1b[1;1Ry", 20}}, false, true, 20, "y"},
  };
  for (const auto& c : cases) {
    DoorFixture f(true);
    f.CallerKeys("typed ahead");
    for (const auto& [bytes, at] : c.answers) f.CallerKeys(bytes, at);
    Door::TerminalProbe found = f.door->ProbeTerminal();
    EXPECT_EQ(f.Sent(), kRipProbe + kAnsiProbe) << c.terminal;
    EXPECT_EQ(found.rip, c.rip) << c.terminal;
    EXPECT_EQ(found.ansi, c.ansi) << c.terminal;
    EXPECT_NEAR(static_cast<double>(f.NowMs()), c.waited_ms, 60) << c.terminal;
    std::string left;
    while (f.door->RemoteByteWaiting()) left.push_back(static_cast<char>(f.door->ReadRemoteKey()));
    EXPECT_EQ(left, c.left) << c.terminal;
  }
}

TEST(Probes, LocalSessionNeedsNoProbe) {
  DoorFixture f(false);
  EXPECT_TRUE(f.door->DetectAnsi());
  Door::TerminalProbe found = f.door->ProbeTerminal();
  EXPECT_TRUE(found.ansi);
  EXPECT_FALSE(found.rip);
  EXPECT_EQ(f.NowMs(), 0);
}

// After the ANSI answer: column 1, the cent sign's two UTF-8 bytes, the
// cursor asked; the column the terminal reports tells its set.
TEST(Probes, CharacterSetFromOneMoreRoundTrip) {
  struct {
    const char* terminal;
    std::vector<std::pair<std::string, int64_t>> answers;
    std::vector<bool> set;  // what the line was told, in order
    int64_t waited_ms;
  } cases[] = {
      {"UTF-8", {{"\x1b[7;2R", 20}}, {false, true}, 20},
      {"code page 437", {{"\x1b[7;3R", 20}}, {false}, 20},
      {"garbled answer", {{"\x1b[7;xR", 20}}, {false}, 20},
      {"column past any screen", {{"\x1b[7;99999999999R", 20}}, {false}, 20},
      {"no answer", {}, {false}, 2987},
  };
  for (const auto& c : cases) {
    DoorFixture f(true);
    std::vector<bool> set;
    DoorDevices devices;
    devices.clock = &f.clock;
    devices.screen = &f.screen;
    devices.line = &f.line;
    devices.set_utf8 = [&set](bool utf8) { set.push_back(utf8); };
    Door door(f.session, devices);
    for (const auto& [bytes, at] : c.answers) f.CallerKeys(bytes, at);
    door.ProbeCharacterSet();
    EXPECT_EQ(f.Sent(), "\r\xC2\xA2\x1b[6n\r  \r") << c.terminal;
    EXPECT_EQ(set, c.set) << c.terminal;
    EXPECT_NEAR(static_cast<double>(f.NowMs()), c.waited_ms, 60) << c.terminal;
  }
  // A set chosen by a setting is not asked for.
  DoorFixture f(true);
  f.door->ProbeCharacterSet();
  EXPECT_EQ(f.Sent(), "");
}

TEST(ExitHandler, ReleasesThePortAndClearsTheStatusRows) {
  DoorFixture f(true);
  f.door->DoorSetColor(14, 1);
  f.door->Status().DrawStatusLine(true);
  f.ClearSent();
  f.door->ExitHandler();
  EXPECT_EQ(f.Sent(), "\x1b[0;37;40m");
  EXPECT_FALSE(f.line.IsOpen());
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
  EXPECT_EQ(f.Row(25), std::string(80, ' '));
  EXPECT_EQ(f.Attr(1, 24), 0x07);
}

}  // namespace
}  // namespace vek::test

namespace vek::test {
namespace {

// Ends `wait` on a hang-up signal in a child process: 3 when the wait ended
// with a plain exit code 0, 1 when it ended otherwise, 2 when it returned.
[[noreturn]] void HangUpDuring(const std::function<void(DoorFixture&)>& wait) {
  DoorFixture f(true);
  InstallEndSignals();
  // The handler has to be installed first, or SIGHUP would simply kill the child. raise returns
  // once the handler has run, so the signal is already noted when the wait begins and must be
  // acted on there.
  raise(SIGHUP);
  auto end = DoorFixture::Ends([&] { wait(f); });
  if (!end) _exit(2);
  // _exit leaves the child at once, without static destructors or exit handlers. The time limit
  // rejects a wait that noticed the signal only after sleeping out its time, such as the three
  // seconds of WaitRemoteByte.
  _exit(end->Code() == 0 && !end->IsRuntimeError() && f.NowMs() < 1000 ? 3 : 1);
}

TEST(EndSignals, EveryWaitTurnsAHangUpIntoASessionEnd) {
  // In this style the child runs the test program afresh instead of continuing from a bare fork,
  // and the signal stays out of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HangUpDuring([](DoorFixture& f) { f.door->DoorGetKey(); }),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(HangUpDuring([](DoorFixture& f) { f.door->WaitRemoteByte(3); }),
              ::testing::ExitedWithCode(3), "");
  // A lost carrier only makes WaitMs return early, but a signal must end the session from within
  // it. A plain return would give exit code 2 here.
  EXPECT_EXIT(HangUpDuring([](DoorFixture& f) { f.door->WaitMs(500); }),
              ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(HangUpDuring([](DoorFixture& f) { f.door->IdleWait(500); }),
              ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vek::test
