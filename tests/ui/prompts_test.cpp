/*
 * Drives the prompts and the pull-down menu with queued keys and a fake clock, then checks the
 * answer and the screen. Keys are queued before the call, because a prompt returns only once it
 * has been answered. What a prompt shows is gone by then, so an IdleScope callback copies the
 * screen while the console waits, keeping its first look. Later cases also rely on earlier prompts
 * having used up their keys.
 */
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include "ui/menu.h"
#include "ui_fixture.h"

namespace vek::ui {
namespace {

using test::UiTest;

class PromptTest : public UiTest {};

TEST_F(PromptTest, NumberPromptStartsAtItsPresetAndPutsTheScreenBack) {
  Fill(screen, kFullScreen, 0xB0, 0x1F);
  // Taken over a filled screen, so a cell the prompt failed to put back would differ from its
  // surroundings.
  const std::string before = ScreenText(screen);
  std::string shown;
  Console::IdleScope peek(console, [&] {
    if (shown.empty()) shown = screen.RowText(11);
  });
  keys.Type("\r");
  EXPECT_EQ(AskNumber(console, 22, 10, "  BBS Number To Edit: ", 4, 1), 1);
  // Column 22 onward in the row below the top edge: frame, 22 characters of question, the field of
  // 4 with a blank after it, frame, 29 in all.
  EXPECT_EQ(shown.substr(21, 29), "\xBA  BBS Number To Edit: 1    \xBA");
  EXPECT_EQ(ScreenText(screen), before);

  // The first digit typed replaces the preset; after Backspace or a cursor
  // key typing edits what is there, and a refused key keeps the preset.
  struct Case {
    bool left_first;
    const char* typed;
    int32_t number;
  };
  // With preset 1, typing 2 gives 2, not 12. The refused x does not count as the first digit, so
  // 12 still replaces the preset. After Left the preset is being edited, and 3 gives 13.
  const Case cases[] = {{false, "2\r", 2}, {false, "x12\r", 12}, {false, "\b42\r", 42},
                        {true, "3\r", 13}};
  for (const Case& c : cases) {
    if (c.left_first) Ext(scan::kLeft);
    keys.Type(c.typed);
    EXPECT_EQ(AskNumber(console, 22, 10, "  BBS Number To Edit: ", 4, 1), c.number) << c.typed;
  }
  keys.Type("\b\r");  // an empty field is 0
  EXPECT_EQ(AskNumber(console, 22, 10, "  BBS Number To Edit: ", 4, 1), 0);
  keys.Type("7\x1b");
  // Esc drops the typed 7 and gives no value, which callers can tell from the 0 of an empty field.
  EXPECT_EQ(AskNumber(console, 22, 10, "  BBS Number To Edit: ", 4, 1), std::nullopt);
}

TEST_F(PromptTest, YesNoKeepsItsPresetUntilChanged) {
  struct Case {
    bool preset;
    const char* typed;
    bool answer;
  };
  // Letters count in either case and only choose; Enter gives the answer. Other letters such as q
  // change nothing. Esc answers no even when the preset is yes.
  const Case cases[] = {
      {false, "\r", false}, {true, "\r", true},    {false, "y\r", true},
      {true, "n\r", false}, {false, "qY\r", true}, {true, "\x1b", false},
  };
  for (const Case& c : cases) {
    keys.Type(c.typed);
    EXPECT_EQ(AskYesNo(console, 17, 18, " Are you SURE? ", c.preset), c.answer) << c.typed;
  }
  keys.Type("\r");
  std::string shown;
  Console::IdleScope peek(console, [&] {
    if (shown.empty()) shown = screen.RowText(19);
  });
  AskYesNo(console, 17, 18, " Are you SURE? ", false);
  EXPECT_EQ(shown.substr(16, 19), "\xBA Are you SURE? N \xBA");
}

TEST_F(PromptTest, PickListReturnsTheIndexOrNothing) {
  const std::vector<std::string> entries = {"- File", "- Printer"};
  keys.Type("\r");
  EXPECT_EQ(PickList(console, 30, 9, "Please Choose", entries, 20), 0);
  Ext(scan::kDown);
  keys.Type("\r");
  EXPECT_EQ(PickList(console, 30, 9, "Please Choose", entries, 20), 1);
  Ext(scan::kUp);  // wraps to the last entry
  keys.Type("\r");
  EXPECT_EQ(PickList(console, 30, 9, "Please Choose", entries, 20), 1);
  keys.Type("\x1b");
  EXPECT_EQ(PickList(console, 30, 9, "Please Choose", entries, 20), std::nullopt);

  std::string top;
  std::string first;
  Console::IdleScope peek(console, [&] {
    // The comma joins both copies under one condition, so title row and first entry come from the
    // same look.
    if (top.empty()) top = ScreenText(screen, 9, 9), first = screen.RowText(10);
  });
  keys.Type("\r");
  PickList(console, 30, 9, "Please Choose", entries, 20);
  EXPECT_NE(top.find("Please Choose"), std::string::npos);
  EXPECT_EQ(first.substr(30, 22), " - File               ");
  EXPECT_EQ(screen.At(31, 10).attr, 0x07);  // the screen is back
}

TEST_F(PromptTest, TimedWaitEndsWithTheKeyOrTheTime) {
  const int64_t start = clock.MonotonicMs();
  EXPECT_EQ(console.ReadKey(3000), std::nullopt);
  // The wait itself moves the fake clock on. It may overshoot the deadline by less than 300 ms, as
  // it advances in steps.
  EXPECT_GE(clock.MonotonicMs() - start, 3000);
  EXPECT_LT(clock.MonotonicMs() - start, 3300);
  // The key is stamped one second ahead, so it arrives in the middle of the wait and must end it
  // early.
  keys.Type("k", clock.MonotonicMs() + 1000);
  EXPECT_EQ(console.ReadKey(3000), (Key{'k', 0}));
  EXPECT_FALSE(keys.KeyWaiting());  // consumed
}

TEST_F(PromptTest, WithoutAKeyboardNothingWaits) {
  Console bare(ConsoleDevices{&screen, &clock, nullptr, {}, {}, {}});
  const int64_t start = clock.MonotonicMs();
  EXPECT_EQ(bare.ReadKey(10000), std::nullopt);
  // A read without a time limit answers Esc when there is no keyboard, so a prompt that loops
  // until a key comes ends as if it had been left. That is why AskYesNo gives no below in spite of
  // its preset yes.
  EXPECT_EQ(bare.ReadKey(), (Key{kEsc, 0}));
  EXPECT_FALSE(AskYesNo(bare, 1, 1, "?", true));
  EXPECT_EQ(clock.MonotonicMs(), start);
}

// A backslash begins a main entry, and the lines up to the next one are its list. The blanks after
// a title are part of it and space out the bar.
const std::vector<std::string> kEntries = {
    "\\League  ",
    "Add a New BBS           ",
    "Edit an Existing BBS    ",
    "\\Reset   ",
    "Reset League Data Files    (RESET)",
    "\\About   ",
    "About Vek Oil InterBBS",
};

TEST_F(PromptTest, MenuIsBuiltFromTheBackslashMarkedList) {
  const PullDownMenu menu(kEntries);
  ASSERT_EQ(menu.Groups().size(), 3u);
  EXPECT_EQ(menu.Groups()[1].title, "Reset   ");
  EXPECT_EQ(menu.Groups()[0].entries.size(), 2u);
  EXPECT_EQ(menu.Groups()[2].entries[0], "About Vek Oil InterBBS");
  menu.DrawBar(screen);
  EXPECT_EQ(screen.RowText(1).substr(0, 30), " League  Reset   About        ");
  EXPECT_EQ(screen.At(1, 1).attr, Attr(color::kWhite, color::kCyan));
}

TEST_F(PromptTest, MenuKeysPickOrLeave) {
  struct Case {
    std::vector<Key> typed;
    MenuPick start;
    MenuPick pick;
  };
  const Key down{0, scan::kDown}, up{0, scan::kUp}, right{0, scan::kRight}, left{0, scan::kLeft};
  const Key enter{kEnter, 0}, esc{kEsc, 0};
  // Picks count from 1 in both parts, main entry first, so {0, 0} is free to mean that the menu
  // was left with Esc. The League list has two entries, hence Down twice from {1, 1} comes back to
  // {1, 1}.
  const Case cases[] = {
      {{enter}, {1, 1}, {1, 1}},
      {{down, enter}, {1, 1}, {1, 2}},
      {{down, down, enter}, {1, 1}, {1, 1}},  // wraps
      {{up, enter}, {1, 1}, {1, 2}},
      {{right, enter}, {1, 2}, {2, 1}},        // another main entry opens on its first
      {{left, enter}, {1, 1}, {3, 1}},         // wraps
      {{enter}, {3, 1}, {3, 1}},               // reopens on the last pick
      {{Key{'r', 0}, enter}, {1, 1}, {2, 1}},  // a main entry's letter
      {{down, esc}, {1, 1}, {0, 0}},
  };
  PullDownMenu menu(kEntries);
  for (const Case& c : cases) {
    for (const Key& k : c.typed) {
      // A key without a character can only be queued by its scan code; the others go in as
      // one-character text.
      if (k.Extended())
        keys.Extended(k.scan);
      else
        keys.Type(std::string(1, static_cast<char>(k.ch)));
    }
    const MenuPick pick = menu.Run(console, c.start);
    EXPECT_EQ(pick, c.pick) << c.typed.size() << " keys from " << c.start.main << "/"
                            << c.start.sub;
  }
}

TEST_F(PromptTest, MenuDropsItsListUnderTheEntryAndTidiesUp) {
  PullDownMenu menu(kEntries);
  // The bar is drawn before the snapshot because it stays after Run; only the dropped list has to
  // disappear.
  menu.DrawBar(screen);
  const std::string before = ScreenText(screen);
  std::string rows;
  Console::IdleScope peek(console, [&] {
    if (rows.empty()) rows = ScreenText(screen, 1, 5);
  });
  keys.Extended(scan::kDown);
  keys.Type("\x1b");
  menu.Run(console);
  EXPECT_EQ(rows.substr(0, 40), " League  Reset   About                  ");
  EXPECT_NE(rows.find("│ Add a New BBS            │"), std::string::npos);
  EXPECT_EQ(ScreenText(screen), before);
}

}  // namespace
}  // namespace vek::ui
