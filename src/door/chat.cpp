#include "door/chat.h"

#include <string>
#include <vector>

#include "door/session_status.h"
#include "door/terminal.h"
#include "platform/process/program_end.h"

namespace vek {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBs = 0x08;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kFf = 0x0C;
constexpr std::string_view kRubOut = "\b \b";
// How long the chat blocks for input between two looks at both ends.
constexpr int kPollMs = 100;

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string_view One(const uint8_t& ch) {
  return std::string_view(reinterpret_cast<const char*>(&ch), 1);
}

// One half of the split screen and its cursor.
struct Half {
  int top;      // first row
  int bottom;   // last row
  int restart;  // row where typing goes on after a scroll
  int color;
  int col = 1;
  int row;
};

class SplitChat {
 public:
  explicit SplitChat(Door& door) : door_(door) {}

  void Run() {
    DrawFrame();
    for (;;) {
      if (door_.LocalKeyWaiting()) {
        uint8_t k = door_.DoorGetKey();
        if (k == 0 || k == kFf) continue;
        Switch(sysop_);
        if (k == kEsc) return;
        Type(sysop_, k);
      } else if (door_.IsRemote() && door_.RemoteByteWaiting()) {
        uint8_t k = door_.DoorGetKey();
        if (k == kFf) continue;
        Switch(caller_);  // the caller's ESC is typed like any other key
        Type(caller_, k);
      } else {
        door_.IdleWait(kPollMs);
      }
    }
  }

 private:
  // Both screens cleared, the divider on row 11, the sysop's cursor at 1,1.
  void DrawFrame() {
    door_.DoorWrite(door_.ClearSequence());
    door_.DoorGotoXY(1, 11);
    door_.DoorSetColor(14, 0);
    door_.DoorWrite(std::string(80, '\xCD'));
    door_.DoorGotoXY(33, 11);
    door_.DoorWrite("[");
    door_.DoorSetColor(10, 0);
    door_.DoorWrite(" Chat Mode ");
    door_.DoorSetColor(14, 0);
    door_.DoorWrite("]");
    door_.DoorGotoXY(1, 1);
    door_.DoorSetColor(15, 0);
    last_ = &sysop_;
  }

  // Takes the cursor and colour to the half when the other side wrote last.
  void Switch(Half& half) {
    if (last_ == &half) return;
    door_.DoorSetColor(half.color, 0);
    door_.DoorGotoXY(half.col, half.row);
    last_ = &half;
  }

  void Type(Half& h, uint8_t k) {
    if (k == kCr || (k == ' ' && h.col == 79)) {
      NextLine(h);
    } else if (k == kBs) {
      if (h.col > 1) {
        door_.DoorWrite(kRubOut);
        --h.col;
      }
    } else if (h.col < 80) {
      door_.DoorWrite(One(k));
      ++h.col;
    } else {
      WordWrap(h, k);
    }
  }

  void NextLine(Half& h) {
    ++h.row;
    h.col = 1;
    if (h.row > h.bottom) {
      Scroll(h);
      h.row = h.restart;
    }
    door_.DoorGotoXY(h.col, h.row);
  }

  // The key came in column 80: the unfinished word moves to the next line.
  void WordWrap(Half& h, uint8_t k) {
    std::string line = door_.Screen().RowText(h.row).substr(0, 79);
    size_t space = line.rfind(' ');
    std::string carried;
    if (k != ' ') {
      if (space != std::string::npos) {
        int p = static_cast<int>(space) + 1;
        door_.DoorWrite(Repeat(kRubOut, 80 - p));
        carried = line.substr(space + 1);
        carried.push_back(static_cast<char>(k));
      } else {
        door_.DoorWriteLn();
        carried.assign(1, static_cast<char>(k));
      }
    }
    NextLine(h);
    door_.DoorWrite(carried);
    h.col = static_cast<int>(carried.size()) + 1;
  }

  // Clears the half and puts its last four rows back at its top.
  void Scroll(Half& h) {
    std::string kept;
    for (int r = h.bottom - 3; r <= h.bottom; ++r) kept += door_.Screen().RowText(r);
    door_.DoorGotoXY(1, h.top);
    for (int i = 0; i < 10; ++i) door_.DoorWriteLn("\x1b[K");
    door_.DoorGotoXY(1, h.top);
    door_.DoorSetColor(h.color, 0);
    door_.DoorWrite(kept);
  }

  Door& door_;
  Half sysop_{1, 10, 5, 15, 1, 1};
  Half caller_{12, 21, 16, 11, 1, 12};
  const Half* last_ = nullptr;
};

class LineChat {
 public:
  explicit LineChat(Door& door) : door_(door), mark_(door.GetClock().Now().SecondsOfDay()) {}

  void Run() {
    door_.DoorSetColor(13, 0);
    door_.DoorWriteLn();
    door_.DoorWriteLn("Chat mode entered..........");
    door_.DoorWriteLn();
    while (Poll()) {
    }
    door_.Session().ChatActive = false;
    door_.DoorSetColor(13, 0);
    door_.DoorWriteLn();
    door_.DoorWriteLn("Chat mode ended..........");
    door_.WaitMs(1000);
  }

 private:
  // One look at both ends; false once the sysop pressed ESC.
  bool Poll() {
    if (door_.IsRemote() && !door_.Carrier()) EndProgram(0);
    int32_t now = door_.GetClock().Now().SecondsOfDay();
    int32_t elapsed = SecondsSince(mark_, now);
    if (elapsed > 60) {
      door_.Status().DrawStatusLine(false);
      mark_ = now;
    }
    bool typed = false;
    if (door_.LocalKeyWaiting()) {
      typed = true;
      door_.DoorSetColor(15, 0);
      uint8_t k = door_.SysopKey();  // function keys are carried out and give 0
      if (k == kEsc) return false;
      if (k != 0) Type(k);
    }
    if (door_.IsRemote() && door_.RemoteByteWaiting()) {
      typed = true;
      door_.DoorSetColor(11, 0);
      Type(door_.ReadRemoteKey());
    }
    if (!typed) door_.IdleWait(kPollMs);
    return true;
  }

  void Type(uint8_t k) {
    if (k == kCr) {
      door_.DoorWriteLn();
      door_.DoorWriteLn();
    } else if (k == ' ' || k == kBs) {
      door_.DoorWrite(One(k));
    } else {
      WrappingWrite(k);
    }
  }

  // In column 80 the word being typed moves to the next line first.
  void WrappingWrite(uint8_t k) {
    ScreenBuffer& s = door_.Screen();
    if (s.WhereX() == 80) {
      std::string line = s.RowText(s.CursorRow()).substr(0, 79);
      size_t space = line.find_last_of(' ');
      if (space != std::string::npos && space >= 1) {  // columns 79 down to 2
        int p = static_cast<int>(space) + 1;
        door_.DoorWrite(Repeat(kRubOut, 79 - p));
        door_.DoorWriteLn(" ");
        door_.DoorWrite(line.substr(space + 1));
      }
    }
    door_.DoorWrite(One(k));
  }

  Door& door_;
  int32_t mark_;
};

}  // namespace

void ChatMode(Door& door) {
  DoorSession& session = door.Session();
  session.ChatActive = true;
  ScreenBuffer& screen = door.Screen();
  int x = screen.WhereX();
  int y = screen.WhereY();
  int fg = door.DoorForeground();
  int bg = door.DoorBackground();
  std::vector<uint8_t> saved;
  door.SaveScreenRect(1, 1, 80, 25, saved);

  if (session.AnsiEnabled || door.DetectAnsi()) {
    SplitChat(door).Run();
  } else {
    LineChat(door).Run();
  }

  // Both screens get the game screen back as it was.
  session.ChatActive = false;
  door.ReturnToScreen(saved, fg, bg, x, y);
}

}  // namespace vek
