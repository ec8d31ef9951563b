#include "door/terminal.h"

#include <algorithm>

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"
#include "text/format.h"

namespace vek {
namespace {

constexpr std::string_view kCarrierLost = "Loss of Carrier Detected!  Returning to BBS!";
// The longest one idle wait blocks, so time limits are seen within a second.
constexpr int kIdleSliceMs = 1000;
// How often a pause looks at the carrier.
constexpr int kPauseSliceMs = 50;

// The terminal probes. Each ends in backspaces and spaces that wipe out what
// a terminal without ANSI shows of it.
constexpr std::string_view kAnsiProbe = "\x1b[6n\b \b\b \b\b \b\b \b";
constexpr std::string_view kRipProbe = "\x1b[!\b \b\b \b\b \b";
// A RIP terminal answers its probe with "RIPSCRIP" and six version digits.
constexpr std::string_view kRipAnswer = "RIPSCRIP";
constexpr size_t kRipVersionDigits = 6;
// The character-set probe: at column 1, one character that is two bytes in
// UTF-8 (the cent sign, one column wide in every terminal's font), then the
// cursor's position asked; a UTF-8 terminal has moved one column, a
// single-byte one two. What it showed is blanked again.
constexpr std::string_view kCharsetProbe = "\r\xC2\xA2\x1b[6n\r  \r";
constexpr int kUtf8Column = 2;
// An answer that does not end as it should is taken until the line has been
// quiet this long.
constexpr int kProbeSilenceSeconds = 1;

// A waiting hang-up, terminate or interrupt signal ends the session.
void CheckEndSignal() {
  if (EndSignalPending()) EndProgram(0);
}

}  // namespace

Door::Door(DoorSession& session, DoorDevices devices)
    : session_(session),
      devices_(std::move(devices)),
      output_(session_, *devices_.screen, devices_.line, *devices_.clock, devices_.present,
              devices_.send_buffer),
      status_(session_, *devices_.screen, *devices_.clock) {
  created_ms_ = devices_.clock->MonotonicMs();
  output_.SetSendHooks([this] { KeysWhileSending(); }, [this] { AfterSend(); });
  output_.SetKeepHook(devices_.keep_frame);
}

// --- The sysop's keys while the line does not take output ----------------

namespace {
constexpr uint8_t kScanAltD = 0x20;
constexpr uint8_t kScanF9 = 0x43;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kEscKey = 0x1B;
// Character keys kept during a send at most; more are dropped.
constexpr size_t kKeptKeys = 64;
// A line that took nothing this long has a caller who does not read.
constexpr int64_t kStalledMs = 1000;
}  // namespace

void Door::KeysWhileSending() {
  if (in_send_keys_) return;
  in_send_keys_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{in_send_keys_};
  SerialLine* line = devices_.line;
  // A caller whose line has stopped taking output is held to the limits as
  // one who types nothing (a caller still reading gets to the next key wait).
  if (IsRemote() && line != nullptr) {
    int64_t stalled = GetClock().MonotonicMs() - std::max(line->LastTookMs(), created_ms_);
    int idle_minutes = static_cast<int>(stalled / 60000);
    std::string_view limit = stalled >= kStalledMs ? status_.LimitReached(idle_minutes) : "";
    if (!limit.empty()) {
      line->AbandonSends(true);
      EndSession(limit, true);
    }
  }
  LocalKeyboard* keyboard = devices_.keyboard;
  bool acted = false;
  while (keyboard != nullptr && keyboard->KeyWaiting()) {
    uint8_t key = keyboard->ReadKey();
    if (key != 0) {
      // The sysop's ESC ends the chat: until the screen is given back, what
      // the chat sends is not waited for, so a caller who does not read
      // cannot hold the chat open.
      if (key == kEscKey && session_.ChatActive && line != nullptr) {
        line->AbandonSends(true);
        chat_unwaited_ = true;
      }
      if (kept_keys_.size() < kKeptKeys) kept_keys_.push_back(static_cast<char>(key));
      continue;
    }
    uint8_t scan = keyboard->KeyWaiting() ? keyboard->ReadKey() : 0;
    if (scan == kScanF10 || scan == kScanAltD) {
      if (scan == kScanF10 && session_.ChatActive) continue;
      owed_scan_ = scan;
      if (line != nullptr) line->AbandonSends(true);
      continue;
    }
    if (function_keys_ == nullptr) continue;  // no one to carry the key out
    if (scan == kScanF9 && line != nullptr) line->AbandonSends(true);
    function_keys_->FunctionKey(scan);
    acted = true;
  }
  if (acted) output_.Present();
}

void Door::AfterSend() {
  if (in_send_keys_ || owed_scan_ == 0) return;
  uint8_t scan = owed_scan_;
  owed_scan_ = 0;
  // A chat asked for while the caller's line has taken nothing for a while
  // (a caller who does not read) goes on without waiting for that line:
  // what it cannot take at once is dropped, so the sysop sees the chat and
  // can type. The screen given back after it is waited for again.
  SerialLine* line = devices_.line;
  const bool stalled = line != nullptr &&
                       GetClock().MonotonicMs() - std::max(line->LastTookMs(), created_ms_) >= kStalledMs;
  const bool chat = scan == kScanF10 && function_keys_ != nullptr && stalled;
  if (line != nullptr) line->AbandonSends(chat);
  if (chat) chat_unwaited_ = true;
  if (function_keys_ != nullptr) function_keys_->FunctionKey(scan);
}

bool Door::SysopKeyboardWaiting() {
  return !kept_keys_.empty() || (devices_.keyboard != nullptr && devices_.keyboard->KeyWaiting());
}

uint8_t Door::ReadSysopKeyboard() {
  if (!kept_keys_.empty()) {
    uint8_t key = static_cast<uint8_t>(kept_keys_.front());
    kept_keys_.erase(0, 1);
    return key;
  }
  return devices_.keyboard->ReadKey();
}

// --- Output -------------------------------------------------------------

std::string_view Door::ClearSequence() const {
  return session_.AnsiEnabled ? std::string_view("\x1b[2J\x1b[H") : std::string_view("\x0c");
}

void Door::DoorClearScreen() {
  DoorWrite(ClearSequence());
  status_.DrawStatusLine(false);
}

// --- Input --------------------------------------------------------------

// Every look at input sends the caller's output first: what the door shows
// before it asks is on the caller's screen before an answer can count.
bool Door::LocalKeyWaiting() {
  output_.Flush();
  return SysopKeyboardWaiting();
}

void Door::PumpRemoteKeys() {
  output_.Flush();
  if (!IsRemote() || devices_.line == nullptr) return;
  std::string bytes;
  while (devices_.line->ComDataWaiting()) {
    bytes.push_back(static_cast<char>(devices_.line->ComReadByte()));
  }
  int64_t now = GetClock().MonotonicMs();
  remote_keys_.Feed(bytes, now);
  remote_keys_.Tick(now);
}

bool Door::RemoteKeyWaiting(bool extended) {
  PumpRemoteKeys();
  if (!extended) {
    while (remote_keys_.KeyWaiting() && remote_keys_.Peek().Extended()) remote_keys_.ReadKey();
  }
  return remote_keys_.KeyWaiting();
}

bool Door::RemoteByteWaiting() { return RemoteKeyWaiting(false); }

uint8_t Door::ReadRemoteKey() { return RemoteKeyWaiting(false) ? remote_keys_.ReadKey().ch : 0; }

bool Door::Carrier() {
  return devices_.line != nullptr && devices_.line->IsOpen() && devices_.line->CarrierPresent();
}

bool Door::DoorKeyWaiting() { return LocalKeyWaiting() || RemoteByteWaiting(); }

uint8_t Door::DoorGetKey() {
  for (;;) {
    RemoteKey key = DoorGetAnyKey();
    if (!key.Extended()) return key.ch;
  }
}

RemoteKey Door::DoorGetAnyKey() {
  for (;;) {
    int32_t start = GetClock().Now().SecondsOfDay();
    status_.DrawStatusLine(false);
    int minute_count = 0;
    if (IsRemote()) {
      if (!Carrier()) EndSession(kCarrierLost, false);
      while (!LocalKeyWaiting() && !RemoteKeyWaiting(true)) IdlePass(start, minute_count);
      if (!LocalKeyWaiting()) return remote_keys_.ReadKey();
    } else {
      while (!LocalKeyWaiting()) IdlePass(start, minute_count);
    }
    uint8_t key = SysopKey();
    if (key != 0) return RemoteKey{key, 0};
  }
}

void Door::IdlePass(int32_t& start, int& minute_count) {
  CheckEndSignal();
  // A caller who hangs up while the door waits ends the session at once
  // instead of holding the node until the inactivity limit.
  if (IsRemote() && !Carrier()) EndSession(kCarrierLost, false);
  DateTime now = GetClock().Now();
  int32_t elapsed = SecondsSince(start, now.SecondsOfDay());
  if (elapsed > 60) {
    status_.DrawStatusLine(false);
    start = now.SecondsOfDay();
    elapsed = 0;
    ++minute_count;
  }
  if (std::string_view limit = status_.LimitReached(minute_count); !limit.empty())
    EndSession(limit, true);
  // Blocks for input, at most a second and never past the next minute mark
  // (the first whole second with more than 60 elapsed).
  int to_mark = (61 - elapsed) * 1000 - now.hundredths * 10;
  int wait = std::clamp(to_mark, 1, kIdleSliceMs);
  // A lone ESC from the caller is settled on time.
  int settle = remote_keys_.MsUntilTimeout(GetClock().MonotonicMs());
  if (settle >= 0) wait = std::clamp(settle, 1, wait);
  IdleWait(wait);
}

std::string Door::DoorReadLine(int maximum) {
  if (maximum <= 0) maximum = 80;
  std::string text;
  for (;;) {
    uint8_t key = DoorGetKey();
    if (key == 0x08) {
      if (!text.empty()) {
        text.pop_back();
        DoorWrite("\x08");
      }
    } else if (key == 0x0D) {
      DoorWriteLn();
      return text;
    } else if (static_cast<int>(text.size()) < maximum) {
      text.push_back(static_cast<char>(key));
      DoorWrite(std::string_view(&text.back(), 1));
    }
  }
}

int Door::WaitRemoteByte(int seconds) {
  output_.Flush();
  int32_t ticks_left = 18 * seconds;
  uint32_t last = GetClock().BiosTicks();
  for (;;) {
    CheckEndSignal();
    if (!Carrier()) EndProgram(0);
    if (devices_.line->ComDataWaiting()) return devices_.line->ComReadByte();
    uint32_t now = GetClock().BiosTicks();
    if (now != last) {
      ticks_left -= static_cast<int32_t>(now - last);
      last = now;
      if (ticks_left <= 0) return -1;
    }
    IdleWait(55);
  }
}

void Door::DrainKeys() {
  while (DoorKeyWaiting()) DoorGetKey();
}

// --- Local screen ---------------------------------------------------------

void Door::SaveScreenRect(int col1, int row1, int col2, int row2, std::vector<uint8_t>& buffer) {
  buffer.clear();
  for (int r = row1; r <= row2; ++r) {
    for (int c = col1; c <= col2; ++c) {
      const Cell& cell = Screen().At(c, r);
      buffer.push_back(cell.ch);
      buffer.push_back(cell.attr);
    }
  }
}

void Door::RestoreScreenRect(int col1, int row1, int col2, int row2,
                             const std::vector<uint8_t>& buffer) {
  size_t i = 0;
  for (int r = row1; r <= row2; ++r) {
    for (int c = col1; c <= col2; ++c) {
      if (i + 1 >= buffer.size()) return;
      Screen().At(c, r) = Cell{buffer[i], buffer[i + 1]};
      i += 2;
    }
  }
}

void Door::ReturnToScreen(const std::vector<uint8_t>& saved, int fg, int bg, int x, int y) {
  // The screen given back is waited for again, however the chat ended.
  if (chat_unwaited_ && devices_.line != nullptr) devices_.line->AbandonSends(false);
  chat_unwaited_ = false;
  DoorSetColor(fg, bg);
  DoorClearScreen();
  RepaintFromBuffer(saved);
  DoorSetColor(fg, bg);
  DoorWrite(" \b");
  DoorGotoXY(x, y);
}

void Door::RepaintFromBuffer(const std::vector<uint8_t>& buffer) {
  // Each row goes out as one run of bytes, put at its place first (with
  // ANSI): a caller's terminal wider than 80 columns, or one that takes the
  // glyphs differently, never depends on a wrap at column 80.
  uint8_t previous = 0;
  for (int r = 1; r <= 23; ++r) {
    std::string out;
    int last_col = r == 23 ? 78 : 80;  // the caller's screen must not scroll
    for (int c = 1; c <= last_col; ++c) {
      size_t i = static_cast<size_t>(((r - 1) * ScreenBuffer::kCols + (c - 1)) * 2);
      if (i + 1 >= buffer.size()) break;
      uint8_t attr = buffer[i + 1];
      if (session_.AnsiEnabled && attr != previous) out += ColorSequence(attr);
      previous = attr;
      out.push_back(static_cast<char>(buffer[i]));
    }
    DoorGotoXY(1, r);
    DoorWrite(out);
  }
}

// --- Time -----------------------------------------------------------------

void Door::Present() {
  output_.Flush();
  output_.Present();
}

void Door::WaitMs(int ms) {
  Present();
  CheckEndSignal();
  // In slices, so a caller who hangs up does not hold the node for the rest
  // of the pause: it ends at once, and the next key wait ends the session.
  while (ms > 0 && !HungUp()) {
    const int slice = std::min(ms, kPauseSliceMs);
    GetClock().SleepMs(slice);
    ms -= slice;
    CheckEndSignal();
  }
  output_.Waited();
}

bool Door::HungUp() { return IsRemote() && !Carrier(); }

void Door::IdleWait(int ms) {
  Present();
  CheckEndSignal();
  if (devices_.wait_for_input) {
    devices_.wait_for_input(ms);
  } else {
    GetClock().SleepMs(ms);
  }
  output_.Waited();
  CheckEndSignal();
}

// --- Session end and probes ---------------------------------------------------

uint8_t Door::SysopKey() {
  uint8_t key = ReadSysopKeyboard();
  if (key != 0) return key;
  LocalKeyboard& keyboard = *devices_.keyboard;
  uint8_t scan = keyboard.KeyWaiting() ? keyboard.ReadKey() : 0;
  if (function_keys_ != nullptr) function_keys_->FunctionKey(scan);
  return 0;
}

void Door::EndSession(std::string_view message, bool pause) {
  session_.EndReason = message;
  DoorGotoXY(1, 23);
  DoorSetColor(14, 0);
  DoorWriteLn();
  DoorWriteLn(message);
  Present();
  if (pause) GetClock().SleepMs(1000);
  EndProgram(0);
}

void Door::SendProbe(std::string_view probe) {
  while (Carrier() && devices_.line->ComDataWaiting()) devices_.line->ComReadByte();
  remote_keys_.Reset();
  DoorWrite(probe);
}

int Door::ProbeSeconds() const { return session_.BaudRate < 2400 ? 6 : 3; }

void Door::TakeAnsiAnswer() {
  while (Carrier()) {
    int b = WaitRemoteByte(kProbeSilenceSeconds);
    if (b == -1 || b == 'R') return;
  }
}

int Door::TakeCursorColumn() {
  // "[" row ";" column "R"
  std::string answer;
  while (Carrier()) {
    int b = WaitRemoteByte(kProbeSilenceSeconds);
    if (b == -1) return -1;
    if (b == 'R') break;
    answer.push_back(static_cast<char>(b));
    if (answer.size() > 16) return -1;
  }
  const size_t semicolon = answer.find(';');
  if (answer.empty() || answer[0] != '[' || semicolon == std::string::npos) return -1;
  int column = 0;
  for (size_t i = semicolon + 1; i < answer.size(); ++i) {
    if (answer[i] < '0' || answer[i] > '9' || column > 999) return -1;
    column = column * 10 + (answer[i] - '0');
  }
  return column;
}

int Door::TakeRipAnswer() {
  // "RIPSCRIP" and the version digits; the "R" is in already.
  const size_t whole = kRipAnswer.size() + kRipVersionDigits;
  size_t matched = 1;
  bool in_form = true;
  while (Carrier() && (!in_form || matched < whole)) {
    int b = WaitRemoteByte(kProbeSilenceSeconds);
    if (b == -1 || b == 0x1B) return b;
    if (in_form) {
      in_form = matched < kRipAnswer.size() ? b == static_cast<uint8_t>(kRipAnswer[matched])
                                            : b >= '0' && b <= '9';
      ++matched;
    }
  }
  return -1;
}

bool Door::DetectAnsi() {
  if (!IsRemote()) return true;
  SendProbe(kAnsiProbe);
  if (WaitRemoteByte(ProbeSeconds()) != 0x1B) return false;
  TakeAnsiAnswer();
  return true;
}

Door::TerminalProbe Door::ProbeTerminal() {
  TerminalProbe found;
  if (!IsRemote()) {
    found.ansi = true;
    return found;
  }
  SendProbe(std::string(kRipProbe) + std::string(kAnsiProbe));
  int first = WaitRemoteByte(ProbeSeconds());
  // A terminal silent through the RIP probe's wait still gets the ANSI
  // probe's own wait before it counts as answering nothing.
  if (first == -1) first = WaitRemoteByte(ProbeSeconds());
  if (first == 'R') {
    found.rip = true;
    first = TakeRipAnswer();
    // The whole RIP answer is in: the ANSI answer is still owed.
    if (first == -1) first = WaitRemoteByte(ProbeSeconds());
  }
  if (first == 0x1B) {
    found.ansi = true;
    TakeAnsiAnswer();
  }
  return found;
}

void Door::ProbeCharacterSet() {
  if (!IsRemote() || !devices_.set_utf8) return;
  // The probe's bytes go out as they stand.
  output_.Flush();
  devices_.set_utf8(false);
  SendProbe(kCharsetProbe);
  if (WaitRemoteByte(ProbeSeconds()) != 0x1B) return;
  const int column = TakeCursorColumn();
  // Column 3 (or any other answer) leaves code page 437, the door's own set.
  if (column == kUtf8Column) devices_.set_utf8(true);
}

void Door::ExitHandler() {
  DoorSetColor(7, 0);
  output_.Flush();  // everything the caller was shown reaches the line before it is released
  if (devices_.line != nullptr) devices_.line->ComClose();
  ScreenBuffer& s = Screen();
  s.SetAttr(0x07);
  s.SetWindow(24, 25);
  s.ClearWindow();
  Present();
}

}  // namespace vek
