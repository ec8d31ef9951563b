#include "platform/line/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vek {
namespace {

using namespace telnet;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct Filtered {
  std::string data;
  std::string reply;
};

// Feeds the input in pieces cut at `cuts` (offsets), so every sequence is
// also seen torn across reads.
Filtered Feed(TelnetFilter& f, const std::string& input, std::vector<size_t> cuts = {}) {
  Filtered out;
  size_t from = 0;
  cuts.push_back(input.size());
  for (size_t to : cuts) {
    f.Receive(std::string_view(input).substr(from, to - from), out.data, out.reply);
    from = to;
  }
  return out;
}

TEST(TelnetFilter, CommandsAndReportsNeverReachTheDataAtAnyCut) {
  // A window-size report for 81x25 carries 0x51 ("Q"); a terminal-type
  // report carries "ANSI"; neither may become keys.
  struct Case {
    std::string input;
    std::string data;
  } cases[] = {
      {"a" + B({kIac, kSb, kNaws, 0, 0x51, 0, 0x19, kIac, kSe}) + "b", "ab"},
      {B({kIac, kSb, 24, 0}) + "ANSI" + B({kIac, kSe}) + "d", "d"},
      {B({kIac, kSb, kNaws, 0, 0xFF, 0xFF, 0, 0x19, kIac, kSe}) + "x", "x"},  // FFh doubled inside
      {B({kIac, kWill, kNaws, kIac, kDo, 24, kIac, 241, kIac, 249}) + "q", "q"},  // NOP, GA
      {B({'x', kIac, kIac, 'y'}), B({'x', 0xFF, 'y'})},
      {"1\r\n2\r" + B({0}) + "3\r4", "1\r2\r3\r4"},  // CR LF and CR NUL are one Enter
      {"\r\r\n", "\r\r"},
      {"1\n2\n\n3\r\n\n", "1\r2\r\r3\r\r"},  // a bare LF (line mode) is Enter too
      {"\r" + B({kIac, 241}) + "\n", "\r"},
  };
  for (const Case& c : cases) {
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      TelnetFilter f;
      EXPECT_EQ(Feed(f, c.input, {cut}).data, c.data) << "cut at " << cut;
    }
    TelnetFilter bytewise;
    std::vector<size_t> every;
    for (size_t i = 1; i < c.input.size(); ++i) every.push_back(i);
    EXPECT_EQ(Feed(bytewise, c.input, every).data, c.data);
  }
}

TEST(TelnetFilter, OpeningAsksForCharacterModeAndAnswersSettleWithoutLoops) {
  TelnetFilter f;
  EXPECT_EQ(f.Opening(), B({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kWill, kBinary,
                            kIac, kDo, kSuppressGoAhead, kIac, kDo, kBinary}));
  // The client agrees to all: no further answers, and the options hold.
  Filtered agreed = Feed(f, B({kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kDo, kBinary,
                              kIac, kWill, kSuppressGoAhead, kIac, kWont, kBinary}));
  EXPECT_EQ(agreed.reply, "");
  EXPECT_TRUE(f.Ours(kEcho) && f.Ours(kSuppressGoAhead) && f.Ours(kBinary));
  EXPECT_TRUE(f.Theirs(kSuppressGoAhead));
  EXPECT_FALSE(f.Theirs(kBinary));
  // Repeated agreement is not answered again.
  EXPECT_EQ(Feed(f, B({kIac, kDo, kEcho})).reply, "");

  // What the door has no use for is refused; a switch-off is acknowledged once.
  struct Case {
    std::string input;
    std::string reply;
  } cases[] = {
      {B({kIac, kWill, kNaws}), B({kIac, kDont, kNaws})},
      {B({kIac, kDo, 24}), B({kIac, kWont, 24})},
      {B({kIac, kWont, 24}), ""},
      {B({kIac, kDont, kEcho}), B({kIac, kWont, kEcho, kIac, kWill, kEcho})},  // asked once more
      {B({kIac, kDont, kEcho}), ""},  // refused: it stays off
      {B({kIac, kDo, kEcho}), B({kIac, kWill, kEcho})},
      {B({kIac, kDont, kEcho}), B({kIac, kWont, kEcho})},  // the second switch-off stands
      {B({kIac, kWill, 34}), B({kIac, kDont, 34})},        // line mode is refused
  };
  for (const Case& c : cases) EXPECT_EQ(Feed(f, c.input).reply, c.reply);
}

TEST(TelnetFilter, ModeLineFromTheClientIsAskedBackToCharacterModeOnce) {
  // What a BSD-style client sends for "mode line" when the server refused
  // line mode: go-ahead and echo off, line mode offered.
  const std::string mode_line = B({kIac, kDont, kSuppressGoAhead, kIac, kWill, 34, kIac, kDont, kEcho});
  TelnetFilter f;
  f.Opening();
  Feed(f, B({kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead}));
  EXPECT_EQ(Feed(f, mode_line).reply,
            B({kIac, kWont, kSuppressGoAhead, kIac, kWill, kSuppressGoAhead, kIac, kDont, 34, kIac,
               kWont, kEcho, kIac, kWill, kEcho}));
  // The client agrees: character mode again, with no further answers.
  EXPECT_EQ(Feed(f, B({kIac, kDo, kSuppressGoAhead, kIac, kDo, kEcho})).reply, "");
  EXPECT_TRUE(f.Ours(kEcho) && f.Ours(kSuppressGoAhead));
  // "mode line" a second time is acknowledged only.
  EXPECT_EQ(Feed(f, mode_line).reply,
            B({kIac, kWont, kSuppressGoAhead, kIac, kDont, 34, kIac, kWont, kEcho}));
  EXPECT_FALSE(f.Ours(kEcho) || f.Ours(kSuppressGoAhead));
}

TEST(TelnetFilter, OutputDoublesFFh) {
  EXPECT_EQ(TelnetFilter::EscapeOutput(B({'a', 0xFF, 'b', 0xFF, 0xFF})),
            B({'a', 0xFF, 0xFF, 'b', 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(TelnetFilter::EscapeOutput("\x1b[2J"), "\x1b[2J");
}

}  // namespace
}  // namespace vek
