/*
 * Runs the feedback form, main menu, thanks page, no-ANSI warning and title box against a fake
 * clock, with the keys scheduled before each call because the call runs to its end on the same
 * thread. Results are read from screen cells, from the ProgramEnd that some paths throw, and from
 * the comments file, which Slurp, CrLfLines and FeedbackBody turn into the stored lines. HeldFile
 * and WatchedClock stand for a second node: one keeps the file locked, the other lets a test
 * release it while the form is waiting. The file open mode is shared process state, so HeldFile
 * puts it back after use.
 */
#include "screens/side_screens.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "support/door_fixture.h"
#include "support/temp_dir.h"
#include "text/format.h"

namespace vek::test {
namespace {

// Binary mode keeps the CR LF pairs for CrLfLines to check. A file that cannot be opened also
// gives an empty string, so a test that cares about existence has to ask the file system.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A final CR LF adds no empty entry, and a tail without one is tagged so that it fails the
// comparison: "a\r\nb" gives "a" and "b<no CR LF>".
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Types each chunk one second after the previous, so no chunk is thrown
// away as typed ahead when the next field starts.
void TypeChunks(DoorFixture& f, const std::vector<std::string>& chunks) {
  int64_t at = 1000;
  for (const std::string& chunk : chunks) {
    f.Keys(chunk, at);
    at += 1000;
  }
}

// The lines of the block after the header, checking the header on the way.
std::vector<std::string> FeedbackBody(const std::vector<std::string>& block) {
  EXPECT_GE(block.size(), 5u);
  // EXPECT_GE records a failure but carries on, so this return is what keeps the indexing below in
  // range. Four header lines and the closing rule make five, the size of a block with no text.
  if (block.size() < 5) return {};
  EXPECT_EQ(block[0], "");
  EXPECT_EQ(block[1], "Feedback about door game Vek Oil v1.0 :");
  // The time is matched by pattern because the scheduled typing moves the clock on before the
  // block is written.
  EXPECT_TRUE(std::regex_match(block[2], std::regex("From John Doe on 12/22/26 at "
                                                    "1?[0-9]:[0-5][0-9]:[0-5][0-9] a\\.m\\. :")))
      << block[2];
  EXPECT_EQ(block[3], "");
  EXPECT_EQ(block.back(), std::string(65, '='));
  // Drops the four header lines and the rule; a block of exactly five lines gives an empty body.
  return std::vector<std::string>(block.begin() + 4, block.end() - 1);
}

TEST(SysopFeedback, AppendsTheBlock) {
  std::string long_line(66, 'x');
  struct Case {
    const char* label;
    std::vector<std::string> chunks;
    std::vector<std::string> stored;
  };
  std::vector<std::string> fifteen;
  std::vector<std::string> fifteen_keys;
  for (int n = 1; n <= 15; ++n) {
    fifteen.push_back("line " + std::to_string(n));
    fifteen_keys.push_back("line " + std::to_string(n) + "\r");
  }
  fifteen_keys.push_back("y");  // no empty line: the question follows line 15
  // The long line has 66 characters and 65 are stored. Enter on the first line still leads to the
  // question, and Y then saves a block without text.
  const Case cases[] = {
      {"two lines, the second cut to 65", {"Hello sysop\r", long_line + "\r", "\r", "Y"},
       {"Hello sysop", std::string(65, 'x')}},
      {"enter on the first line", {"\r", "y"}, {}},
      {"fifteen lines", fifteen_keys, fifteen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir("vekside");
    std::string comments = dir.File("COMMENTS.TXT");
    // Existing content shows that the block is added at the end rather than replacing the file.
    std::ofstream(comments, std::ios::binary) << "Earlier block\r\n";
    DoorFixture f;
    Widgets w(*f.door, f.session.BbsName, true);
    TypeChunks(f, c.chunks);
    SysopFeedback(w, comments, "Vek Oil", "1.0", "12/22/26");

    std::vector<std::string> lines = CrLfLines(Slurp(comments));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Earlier block");
    EXPECT_EQ(FeedbackBody({lines.begin() + 1, lines.end()}), c.stored);
    EXPECT_TRUE(f.ScreenHas("Saving Comments....."));
    // Saving must leave the shared open mode as plain read and write, or later opens in the
    // process would inherit another sharing mode.
    EXPECT_EQ(CurrentOpenMode(), open_mode::kReadWrite);
  }
}

TEST(SysopFeedback, NotSavedOnNo) {
  TempDir dir;
  std::string comments = dir.File("COMMENTS.TXT");
  DoorFixture f;
  Widgets w(*f.door, f.session.BbsName, true);
  TypeChunks(f, {"A thought\r", "\r", "n"});
  SysopFeedback(w, comments, "Vek Oil", "1.0", "12/22/26");
  // The file was never created here, so its absence shows that answering no does not even leave an
  // empty one.
  EXPECT_FALSE(std::filesystem::exists(comments));
  EXPECT_TRUE(f.ScreenHas("Comments NOT Saved....."));
  EXPECT_EQ(f.Text(35, 4, 14), "Sysop Feedback");
  EXPECT_EQ(f.Text(31, 20, 26), "Enter a Blank line to Exit");
}

// Another node holding the comments file (deny write) for a moment.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    // The mode applies to opens that follow it, so deny write is set just before Append and taken
    // back at once; the code under test then starts from the usual mode.
    SetOpenMode(open_mode::kReadWrite | open_mode::kDenyWrite);
    file_.AssignShared(path);
    EXPECT_EQ(file_.Append(), 0);
    SetOpenMode(open_mode::kReadWrite);
  }
  void Release() {
    // The clock callback calls this again on later waits, so a second release has to do nothing.
    if (file_.IsOpen()) file_.Close();
  }

 private:
  SharedTextFile file_;
};

// A fake clock that calls back whenever the code under test waits.
class WatchedClock : public FakeClock {
 public:
  void SleepMs(int ms) override {
    // Time moves first, so the callback sees the clock as it stands after the wait.
    FakeClock::SleepMs(ms);
    if (on_sleep) on_sleep();
  }
  std::function<void()> on_sleep;
};

TEST(SysopFeedback, WaitsForAnotherNodeToFinish) {
  TempDir dir;
  std::string comments = dir.File("COMMENTS.TXT");
  std::ofstream(comments, std::ios::binary) << "";

  // The session is built by hand because the door needs a WatchedClock, declared before it so that
  // the clock outlives the door that points to it.
  WatchedClock clock;
  ScreenBuffer screen;
  ScriptedKeyboard keyboard(clock);
  DoorSession session;
  session.UserName = "ann lee";
  session.BbsName = "Test BBS";
  session.MinutesAllowed = 60;
  session.SessionStart = SessionTime{10, 0, 0};  // the fake clock's start
  session.AnsiEnabled = true;
  screen.SetWindow(1, 23);
  DoorDevices devices;
  devices.clock = &clock;
  devices.screen = &screen;
  devices.keyboard = &keyboard;
  Door door(session, devices);
  Widgets w(door, session.BbsName, true);
  keyboard.Type("Hi\r", 1000);
  keyboard.Type("\r", 2000);
  keyboard.Type("Y", 3000);

  // The other node lets go 40 ms after this one first finds the file held.
  HeldFile other(comments);
  // Stays -1 until a wait finds the saving message on row 23. If that wait ends at 5000 ms,
  // release_at becomes 5040 and the first wait ending at or after that time closes the file, so
  // the form has to retry.
  int64_t release_at = -1;
  clock.on_sleep = [&] {
    if (!screen.RowText(23).empty() &&
        screen.RowText(23).find("Saving Comments") != std::string::npos) {
      if (release_at < 0) release_at = clock.MonotonicMs() + 40;
      if (clock.MonotonicMs() >= release_at) other.Release();
    }
  };
  SysopFeedback(w, comments, "Vek Oil", "1.0", "12/22/26");

  std::vector<std::string> lines = CrLfLines(Slurp(comments));
  // The file started empty, so six lines are the whole block: blank, title, sender, blank, "Hi"
  // and the rule. ASSERT stops here before the indexing below could run past the end.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(lines[2].rfind("From Ann Lee on 12/22/26 at ", 0) == 0) << lines[2];
  EXPECT_EQ(lines[4], "Hi");
}

TEST(SysopFeedback, GivesUpAfterTheAttempts) {
  TempDir dir;
  std::string comments = dir.File("COMMENTS.TXT");
  std::ofstream(comments, std::ios::binary) << "";
  HeldFile other(comments);
  DoorFixture f;
  Widgets w(*f.door, f.session.BbsName, true);
  TypeChunks(f, {"Lost words\r", "\r", "Y"});
  try {
    SysopFeedback(w, comments, "Vek Oil", "1.0", "12/22/26");
    // FAIL leaves the test, so the catch below is the one way on: giving up must end the program
    // with code 2, not return to the menu.
    FAIL() << "saved into a held file";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
  }
  EXPECT_TRUE(f.ScreenHas("Comments NOT saved....File Error!"));
  // The attempts are spread over time (the typing took 3 s), not made back
  // to back.
  EXPECT_GE(f.clock.MonotonicMs(), 3000 + kCommentsOpenAttempts);
  // The holder closes first, then the empty file shows that no part of the block was written.
  other.Release();
  EXPECT_EQ(Slurp(comments), "");
}

TEST(MainMenu, OnlyPHIAndQChoose) {
  struct Case {
    std::vector<std::string> chunks;  // the first arrives before the menu reads
    char expected;
  };
  // Keys outside the choices are skipped even within one chunk, so "zP" answers P, and lower case
  // comes back as upper case.
  const Case cases[] = {
      {{"x", "1", "\r", "h"}, 'H'},
      {{"q"}, 'Q'},
      {{"i"}, 'I'},
      {{"zP"}, 'P'},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    Widgets w(*f.door, f.session.BbsName, true);
    f.Keys("Q");  // typed ahead: thrown away
    TypeChunks(f, c.chunks);
    EXPECT_EQ(MainMenu(w, "Vek Oil", 3), c.expected);
  }
}

TEST(MainMenu, DrawsTheBox) {
  DoorFixture f;
  Widgets w(*f.door, f.session.BbsName, true);
  f.Keys("p", 1000);
  MainMenu(w, "Vek Oil", 3);
  // Code page 437: 0xDA 0xC4 ... 0xBF, the letters row, the choice rows.
  EXPECT_EQ(f.Text(17, 8, 47), "\xDA" + std::string(45, '\xC4') + "\xBF");
  EXPECT_EQ(f.Text(17, 12, 47), "\xB3 " + std::string(43, '\xDF') + " \xB3");
  EXPECT_EQ(f.Text(17, 13, 47), "\xB3         [P] lay Vek Oil" + std::string(21, ' ') + "\xB3");
  EXPECT_EQ(f.Text(17, 19, 47), "\xC0" + std::string(45, '\xC4') + "\xD9");
  // An attribute is the foreground plus 16 times the background, here 14 + 48 = 62. The box starts
  // in column 17, and a bar, nine spaces and a bracket put the P in column 28.
  EXPECT_EQ(f.Attr(28, 13), 14 + 16 * 3);  // the key letter in yellow on cyan
  EXPECT_EQ(f.Attr(17, 13), 15 + 16 * 3);  // left edge white
  EXPECT_EQ(f.Attr(63, 13), 0 + 16 * 3);   // right edge black
  EXPECT_EQ(f.Attr(18, 19), 0 + 16 * 3);   // bottom edge black
}

TEST(ThanksScreen, WritesBulletinsOnlyWhenNoneWereWritten) {
  for (bool written : {false, true}) {
    DoorFixture f;
    f.session.FirstName = "JOHN";
    Widgets w(*f.door, f.session.BbsName, true);
    // A counter rather than a flag, so that a second update would show as well.
    int updates = 0;
    ThanksScreen(w, written, [&] { ++updates; });
    EXPECT_EQ(updates, written ? 0 : 1);
    EXPECT_EQ(f.Text(1, 3, 79), PadCentre("Thanks for Playing Vek Oil, John", 79, ' '));
    EXPECT_TRUE(f.ScreenHas("You have 60 Minutes Left"));
    EXPECT_TRUE(f.ScreenHas("Returning you to Test BBS"));
  }
}

TEST(WarnNoAnsi, NoEndsTheDoorWithCode2) {
  DoorFixture f;
  Widgets w(*f.door, f.session.BbsName, true);
  f.Keys("n", 1000);
  try {
    WarnNoAnsi(w, "Vek Oil");
    FAIL() << "went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
  }
  EXPECT_TRUE(f.ScreenHas("Vek Oil needs ANSI control in order to work."));
  EXPECT_TRUE(f.ScreenHas("Returning you to Test BBS"));

  // The first session has ended, so the yes answer gets a door of its own; there the call returns
  // true.
  DoorFixture yes;
  Widgets wy(*yes.door, yes.session.BbsName, true);
  yes.Keys("Y", 1000);
  EXPECT_TRUE(WarnNoAnsi(wy, "Vek Oil"));
}

TEST(ShowTitleBox, FrameAndTexts) {
  DoorFixture f;
  Widgets w(*f.door, f.session.BbsName, true);
  f.Keys(" ", 1000);
  ShowTitleBox(w, "  Donated by Oil Patch BBS  ", "Vek Oil", "1.0", 11);
  EXPECT_EQ(f.Text(13, 8, 56), "\xDE" + std::string(54, '\xDF') + "\xDD");
  EXPECT_EQ(f.Text(13, 9, 56), "\xDE" + PadCentre("Vek Oil v1.0", 54, ' ') + "\xDD");
  EXPECT_EQ(f.Text(13, 14, 56), "\xDE" + std::string(54, '\xC4') + "\xDD");
  EXPECT_EQ(f.Text(13, 16, 56), "\xDE" + std::string(54, '\xDC') + "\xDD");
  // The two spaces at either end of the argument do not move the text: 28 characters with 14 on
  // each side give the same row as 24 with 16.
  EXPECT_EQ(f.Text(13, 18, 56), PadCentre("Donated by Oil Patch BBS", 56, ' '));
  EXPECT_EQ(f.Text(14, 20, 54), std::string(54, '\xDF'));
  EXPECT_EQ(f.Text(28, 23, 27), "* Press a key to continue *");
  EXPECT_EQ(f.Attr(13, 8), 11);
}

}  // namespace
}  // namespace vek::test
