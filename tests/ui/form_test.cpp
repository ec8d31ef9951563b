#include "ui/form.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ui/prompts.h"
#include "ui_fixture.h"

namespace vek::ui {
namespace {

using test::UiTest;

class FormTest : public UiTest {
 protected:
  Form OneField(Mask mask, int width, std::string value = "") {
    Form form;
    form.fields.push_back(Field{20, 7, width, mask, std::move(value)});
    return form;
  }
};

TEST_F(FormTest, MasksShapeWhatIsTyped) {
  struct Case {
    Mask mask;
    int width;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {Mask::kAny, 10, "a1 b!", "a1 b!"},
      {Mask::kDigits, 6, "1a2-3", "123"},
      {Mask::kUpperLetter, 5, "x", "X"},
      {Mask::kUpperLetter, 1, "c7h", "H"},  // a later letter replaces the first
      {Mask::kFirstUpper, 30, "the oil bbs", "The oil bbs"},
      {Mask::kAny, 3, "abcdef", "abc"},  // a full field takes no more
  };
  for (const Case& c : cases) {
    Form form = OneField(c.mask, c.width);
    keys.Type(c.typed);
    Ext(scan::kF10);
    EXPECT_EQ(form.Run(console), FormEnd::kSave) << c.typed;
    EXPECT_EQ(form.Value(0), c.kept) << c.typed;
  }
}

TEST_F(FormTest, FirstUpperHoldsWhenTheFirstCharacterIsDeleted) {
  // Delete at the front, or Backspace over a character typed there: the one
  // that moves up is upper-cased.
  for (const bool with_delete : {true, false}) {
    Form form = OneField(Mask::kFirstUpper, 30, with_delete ? "xthe oil" : "the oil");
    Ext(scan::kHome);
    if (with_delete) {
      Ext(scan::kDel);
    } else {
      keys.Type("q\b");
    }
    Ext(scan::kF10);
    form.Run(console);
    EXPECT_EQ(form.Value(0), "The oil") << with_delete;
  }
}

TEST_F(FormTest, RefusedKeysBeepAndShowTheFormsMessage) {
  Form form = OneField(Mask::kDigits, 4);
  const uint64_t beeps = screen.Beeps();
  keys.Type("x");
  keys.Type("5", 500);
  keys.Extended(scan::kF10, 1000);
  std::string message;
  Console::IdleScope peek(console, [&] {
    if (screen.RowText(25) != std::string(80, ' ')) message = screen.RowText(25);
  });
  EXPECT_EQ(form.Run(console), FormEnd::kSave);
  EXPECT_EQ(form.Value(0), "5");
  EXPECT_GT(screen.Beeps(), beeps);
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));  // gone after the next key
  EXPECT_NE(message.find(std::string(kDigitsOnlyMessage)), std::string::npos);
}

TEST_F(FormTest, EditingKeysWorkInsideTheField) {
  Form form = OneField(Mask::kAny, 15, "Vek Oil");
  // End of the text at the start; Home, Delete, then insert; Backspace at the end.
  Ext(scan::kHome);
  Ext(scan::kDel);
  keys.Type("v");
  Ext(scan::kEnd);
  keys.Type("\bl BBS");
  Ext(scan::kF10);
  form.Run(console);
  EXPECT_EQ(form.Value(0), "vek Oil BBS");
}

TEST_F(FormTest, ArrowsWrapAndEveryLeftFieldIsReported) {
  Form form;
  for (int i = 0; i < 4; ++i) form.fields.push_back(Field{20, 7 + i, 10, Mask::kAny, ""});
  std::vector<int> left;
  form.on_field_exit = [&](int field, Form& f) {
    left.push_back(field);
    if (field == 1) f.Value(2) = "set by it!";  // shown once the form redisplays
  };
  Ext(scan::kUp);  // 1 -> 4 (wraps)
  keys.Type("d");
  Ext(scan::kDown);   // 4 -> 1 (wraps)
  Ext(scan::kRight);  // 1 -> 2
  Ext(scan::kLeft);   // 2 -> 1
  keys.Type("\r");    // Enter: 1 -> 2
  keys.Type("b");
  keys.Type("\x1b");
  EXPECT_EQ(form.Run(console), FormEnd::kQuit);
  EXPECT_EQ(left, (std::vector<int>{1, 4, 1, 2, 1}));
  EXPECT_EQ(form.Value(3), "d");
  EXPECT_EQ(form.Value(1), "b");
  EXPECT_EQ(screen.RowText(9).substr(19, 10), "set by it!");
  // Esc leaves every field in the resting colours.
  EXPECT_EQ(screen.At(20, 8).attr, FormStyle{}.inactive);
}

TEST_F(FormTest, F10ReportsTheCurrentFieldBeforeSaving) {
  Form form;
  form.fields.push_back(Field{20, 7, 10, Mask::kAny, "a"});
  form.fields.push_back(Field{20, 8, 10, Mask::kAny, "b"});
  std::vector<int> left;
  form.on_field_exit = [&](int field, Form&) { left.push_back(field); };
  Ext(scan::kDown);
  Ext(scan::kF10);
  EXPECT_EQ(form.Run(console), FormEnd::kSave);
  EXPECT_EQ(left, (std::vector<int>{1, 2}));
}

TEST_F(FormTest, FieldsShowTheirWidthInTheirColours) {
  Form form;
  form.fields.push_back(Field{5, 3, 6, Mask::kAny, "toolongvalue"});
  form.fields.push_back(Field{5, 4, 3, Mask::kAny, "ab"});
  form.Display(screen, 1);
  EXPECT_EQ(screen.RowText(3).substr(4, 7), "toolon ");
  EXPECT_EQ(screen.RowText(4).substr(4, 4), "ab  ");
  EXPECT_EQ(screen.At(7, 4).attr, FormStyle{}.active);
  EXPECT_EQ(screen.At(10, 3).attr, FormStyle{}.inactive);
  EXPECT_EQ(screen.At(11, 3).attr, 0x07);
}


// A field that may hold more than its width scrolls sideways: the cursor
// stays in the field, Home shows the start again, and the value is whole.
TEST_F(FormTest, LongerFieldScrollsSidewaysUnderTheCursor) {
  Form form = OneField(Mask::kAny, 10);
  form.fields[0].max_length = 30;
  const std::string path = "/srv/bbs/host/fido/netmail";
  keys.Type(path);
  Ext(scan::kHome);
  keys.Type("x", 1000);
  Ext(scan::kEnd);
  keys.Type("/and/more", 2000);
  keys.Extended(scan::kF10, 3000);
  // The field's cells and the cursor column while the form waits for the
  // keys of each second.
  std::map<int64_t, std::pair<std::string, int>> seen;
  Console::IdleScope peek(console, [&] {
    seen[clock.MonotonicMs() / 1000] = {At(20, 7, 10), screen.WhereX()};
  });
  EXPECT_EQ(form.Run(console), FormEnd::kSave);
  using View = std::pair<std::string, int>;
  EXPECT_EQ(seen[0], View("/srv/bbs/h", 20));  // Home after the path
  EXPECT_EQ(seen[1], View("o/netmail ", 29));  // End after the x: the tail, the cursor after it
  EXPECT_EQ(seen[2], View("netmail/an", 29));  // full at 30: the cursor on the last character
  EXPECT_EQ(form.Value(0), "x" + path + "/an");
  EXPECT_EQ(At(20, 7, 10), "x/srv/bbs/");  // resting: from its start
}

// A value longer than its field and its limit (hand-edited into a file) is
// kept whole as the cursor goes through it; an edit changes only what it edits.
TEST_F(FormTest, ValueLongerThanItsFieldIsKeptWholeUnlessEdited) {
  const std::string long_value = "/home/sysop/bbs/doors/vekoil/bulletins/VOSCORE.ASC";
  for (bool edit : {false, true}) {
    Form form;
    form.fields.push_back(Field{20, 7, 12, Mask::kAny, long_value});
    form.fields.push_back(Field{20, 8, 12, Mask::kAny, "b"});
    Ext(scan::kDown);
    Ext(scan::kUp);  // through it and back
    keys.Type("x");  // refused: the field is full
    if (edit) keys.Type("\b");
    Ext(scan::kDown);
    Ext(scan::kF10);
    EXPECT_EQ(form.Run(console), FormEnd::kSave);
    EXPECT_EQ(form.Value(0), edit ? long_value.substr(0, long_value.size() - 1) : long_value);
    EXPECT_EQ(At(20, 7, 12), long_value.substr(0, 12));
  }
}

}  // namespace
}  // namespace vek::ui
