#include "voibbs/league_web.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

LeagueWebFacts Facts(bool host) {
  LeagueWebFacts facts;
  facts.Bbss = {BbsListHeader(),
                {1, "Vek Central", "Ann", "Springfield", "555"},
                {2, "Oil \"Patch\" <BBS> & 'Co'", "Bob", "Shelby", "556"}};
  facts.OwnName = host ? "Vek Central" : "OIL \"PATCH\" <BBS> & 'CO'";
  facts.OwnNumber = host ? 1 : 2;
  facts.IsHost = host;
  facts.Scores.Date = "07/12/26";
  facts.Scores.Time = "01:30";
  facts.Scores.AllTime = {"ALICE", 90000};
  // A name with markup, a code page 437 letter and box piece, and an escape byte.
  facts.Scores.Entries[0] = {2, "<B>\x8E\xC9\x1B[2J</B>", "07/11/26", 1, 2, 88000};
  facts.Scores.Entries[2] = {7, "NOBODY KNOWN", "07/10/26", 1, 1, 100};
  facts.Status = {{1, "07/12/26 01:30", 0}, {2, "", 3}};
  return facts;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Text from the files is never markup or a control byte: code page 437 comes
// out as its Unicode characters, escaped for HTML, for JSON and as plain
// lines alike.
TEST(LeagueWeb, FileTextIsEscapedUnicodeEverywhere) {
  const LeagueWebFacts facts = Facts(false);
  const std::string page = LeaguePageHtml(facts);
  EXPECT_NE(page.find("&lt;B&gt;\xC3\x84\xE2\x95\x94\xE2\x86\x90[2j&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(page.find("Oil &quot;Patch&quot; &lt;BBS&gt; &amp; &#39;Co&#39;"), std::string::npos);
  EXPECT_EQ(page.find('\x1B'), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(Count(page, "<svg"), 2u);

  const std::string json = LeagueJson(facts);
  EXPECT_NE(
      json.find("\"name\": \"\\u003cB\\u003e\xC3\x84\xE2\x95\x94\xE2\x86\x90[2J\\u003c/B\\u003e\""),
      std::string::npos);
  EXPECT_NE(json.find("\"Oil \\\"Patch\\\" \\u003cBBS\\u003e \\u0026 'Co'\""), std::string::npos);

  for (const std::string& line : StandingsLines(facts))
    EXPECT_EQ(line.find('\x1B'), std::string::npos);
}

// A number the list does not hold shows the door's line for it.
TEST(LeagueWeb, PlayerOfAnUnknownBbs) {
  const LeagueWebFacts facts = Facts(true);
  EXPECT_NE(
      LeaguePageHtml(facts).find("<td class=\"missing\">*** BBS Not Found in Master File</td>"),
      std::string::npos);
  EXPECT_NE(LeagueJson(facts).find("\"place\": 3, \"name\": \"NOBODY KNOWN\", \"shown_name\": "
                                   "\"Nobody Known\", \"bbs\": 7, \"bbs_name\": null"),
            std::string::npos);
  const std::vector<std::string> lines = StandingsLines(facts);
  EXPECT_EQ(lines.back().substr(0, 7), "    3  ");
  EXPECT_NE(lines.back().find("*** BBS Not Found in Master File"), std::string::npos);
}

// The status rows the caller passes fill the host's section; a node, or a
// host given none, has no section.
TEST(LeagueWeb, StatusSectionOnTheHostOnly) {
  const struct {
    bool host;
    bool rows;
    bool shown;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    LeagueWebFacts facts = Facts(c.host);
    if (!c.rows) facts.Status.clear();
    const std::string page = LeaguePageHtml(facts);
    const std::string json = LeagueJson(facts);
    EXPECT_EQ(page.find("id=\"status\"") != std::string::npos, c.shown) << c.host << c.rows;
    EXPECT_EQ(json.find("\"status\"") != std::string::npos, c.shown) << c.host << c.rows;
    if (!c.shown) continue;
    EXPECT_NE(page.find("<td class=\"num\">2</td><td>Oil &quot;Patch&quot; &lt;BBS&gt; &amp; "
                        "&#39;Co&#39;</td><td class=\"missing\">never</td>"
                        "<td class=\"num missing\">3</td>"),
              std::string::npos);
    EXPECT_NE(json.find("{\"number\": 1, \"name\": \"Vek Central\", \"last_taken\": "
                        "\"07/12/26 01:30\", \"nights_missing\": 0}"),
              std::string::npos);
    EXPECT_NE(json.find("\"last_taken\": null, \"nights_missing\": 3}"), std::string::npos);
  }
}

}  // namespace
}  // namespace vek
