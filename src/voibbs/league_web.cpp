/*
 * Turns the league's BBS list, its score file and the local high scores into a web page, a JSON
 * file and plain text lines. ReadLeagueWebFacts gathers them into one LeagueWebFacts, and
 * LeaguePageHtml, LeagueJson and StandingsLines render from that struct without touching a file.
 * Names stay in code page 437 inside the facts and are converted, and escaped where the format
 * needs it, as they go into the output. The file readers report a fault as a non-empty string,
 * which the two Run functions print before returning 1. The host's status rows are not read here:
 * RunLeagueWeb adds them after the reading and before the rendering. Slot 0 of the BBS list holds
 * the file's header, so a BBS's league number is its index.
 */
#include "voibbs/league_web.h"

#include <algorithm>
#include <span>

#include "league/league_standings.h"
#include "platform/files/files.h"
#include "platform/screen/cp437.h"
#include "text/format.h"
#include "voibbs/league_config.h"

namespace vek {
namespace {

constexpr const char* kPageName = "index.html";
// The page's footer spells this name out in its link, so a change here needs the same change in
// LeaguePageHtml.
constexpr const char* kJsonName = "league.json";

// ---- Text ------------------------------------------------------------------

// Text that is already Unicode, escaped for HTML text and attribute values.
std::string EscapeHtml(std::string_view utf8) {
  // One pass over the input, so the ampersands of the entities added here are not escaped a second
  // time. The bytes of a multi-byte UTF-8 character are all 0x80 or higher, match no case and pass
  // through whole.
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Text from the league's files (code page 437): every byte as the glyph the
// PC showed for it (control bytes too, so none reaches the page), escaped.
std::string Html(std::string_view cp437) { return EscapeHtml(Cp437ToUtf8(cp437)); }

// A JSON string of Unicode text. <, > and & go as escapes too, so the text
// stays inert wherever another program puts it.
std::string JsonUtf8(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : utf8) {
    // Without the cast, a signed char would make the bytes of multi-byte characters negative: they
    // would pass the test for control bytes below and index kHex out of range.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// For text still in code page 437. Text that has already been converted goes to JsonUtf8 instead,
// or its bytes would be converted twice.
std::string Json(std::string_view cp437) { return JsonUtf8(Cp437ToUtf8(cp437)); }

// Thousands commas for totals, which may pass what 32 bits hold.
std::string Commas(int64_t value) {
  // The subtraction is done unsigned because the lowest int64_t has no positive counterpart, and
  // negating it as a signed value would overflow.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: in 1234567 that is
    // at i = 1 (six left) and i = 4 (three left), giving 1,234,567. The test on i keeps 123456
    // from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// The player's name as the door's league screens show it.
std::string ShownName(std::string_view name) { return ProperCase(name); }

// The range check has to come before the indexing, because the number comes from a status row and
// need not match the list. LeagueJson makes the same check but writes null where this gives the
// not-found text.
std::string BbsNameOf(const LeagueWebFacts& facts, int32_t number) {
  if (!LeagueNumberInRange(number, static_cast<int32_t>(facts.Bbss.size())))
    return std::string(kBbsNotFoundText);
  return facts.Bbss[number].Name;
}

// The used slots of HISCORE.DAT's table, best first, with their places.
std::vector<std::pair<int, const HighScoreEntry*>> LocalTable(const HighScoreRecord& record) {
  // The rows point into the record, so the record must outlive them. Nothing is sorted here; the
  // order is the table's own.
  std::vector<std::pair<int, const HighScoreEntry*>> rows;
  for (size_t i = 0; i < record.Table.size(); ++i) {
    const HighScoreEntry& entry = record.Table[i];
    // The name "ZZZ" marks a slot as unused, just as an empty name does. A skipped slot still
    // counts towards the place: with slots 0, 1 and 3 used, the places are 1, 2 and 4.
    if (entry.Name.empty() || entry.Name == "ZZZ") continue;
    rows.emplace_back(static_cast<int>(i + 1), &entry);
  }
  return rows;
}

// Both the page and the JSON ask this, so the status is in both or in neither. Both also rely on
// it for a list that is not empty.
bool ShowsStatus(const LeagueWebFacts& facts) { return facts.IsHost && !facts.Status.empty(); }

// ---- The page --------------------------------------------------------------

constexpr std::string_view kStyle = R"(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:#f7f4ec;color:#1f1d1a;font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif}
main{max-width:72rem;margin:0 auto;padding:1rem 1.25rem 2rem}
h1{font-size:1.7rem;margin:.25rem 0}
h2{font-size:1.2rem;margin:1.75rem 0 .6rem;padding-bottom:.2rem;border-bottom:3px solid #b5651d}
.sub,.updated{margin:.2rem 0;color:#4d4940}
.updated strong{color:#1f1d1a}
.leaders{list-style:none;margin:0;padding:0;display:grid;grid-template-columns:repeat(auto-fit,minmax(15rem,1fr));gap:.75rem}
.leaders li{background:#fff;border:1px solid #ddd5c4;border-left:5px solid #b5651d;border-radius:4px;padding:.6rem .8rem}
.leaders .label{display:block;font-size:.85rem;color:#6b6456}
.leaders .who{font-weight:700;overflow-wrap:anywhere}
.boards{display:grid;grid-template-columns:minmax(0,1fr);gap:0 2rem}
@media (min-width:62rem){.boards.two{grid-template-columns:minmax(0,2fr) minmax(0,1fr)}}
table{width:100%;border-collapse:collapse;background:#fff;border:1px solid #ddd5c4}
th,td{padding:.35rem .5rem;text-align:left;vertical-align:top;border-bottom:1px solid #e8e2d4;overflow-wrap:anywhere}
thead th{background:#ece4d3;font-weight:600;font-size:.9rem}
.num{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
tr.own td{background:#fff3d6}
.missing{color:#a12a1a;font-weight:600}
.empty{color:#6b6456;font-style:italic}
.charts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,22rem),1fr));gap:1.5rem}
figure{margin:0;background:#fff;border:1px solid #ddd5c4;padding:.75rem}
figcaption{font-weight:600;margin-bottom:.4rem}
svg.chart{display:block;width:100%;height:auto}
footer{margin-top:2rem;font-size:.85rem;color:#6b6456}
@media (max-width:40rem){main{padding:.6rem .5rem 1.5rem}h1{font-size:1.35rem}th,td{padding:.3rem .3rem}.wide{display:none}}
@media print{body{background:#fff;color:#000;font-size:10.5pt}main{max-width:none;padding:0}.leaders li,table,figure{border-color:#999}thead th{background:#eee}tr.own td{background:#f3f3f3}tr,li,figure{break-inside:avoid}h2{break-after:avoid}.boards.two{grid-template-columns:minmax(0,1fr)}}
)";

// A horizontal bar chart in SVG: one row per bar, the label and the value
// above the bar, the bars scaled to the largest value.
struct Bar {
  std::string label;  // code page 437
  // May be negative: the figure is then printed with its minus sign and the bar has no length.
  int64_t value = 0;
};

// The id names the drawing and, with "-title" added, the title element that labels it for screen
// readers, so it must be unique on the page. Title and labels are escaped here, but id and colour
// go in as they are, so callers pass plain literals. Labels must arrive as unescaped code page
// 437.
std::string BarChart(std::string_view id, std::string_view title, const std::vector<Bar>& bars,
                     std::string_view colour) {
  constexpr int kWidth = 400;
  constexpr int kRow = 36;
  // Three bars give 3 * 36 + 4 = 112 units of height.
  const int height = static_cast<int>(bars.size()) * kRow + 4;
  // Starting at 1 instead of 0 keeps the division below from dividing by zero when there are no
  // positive values.
  int64_t largest = 1;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  std::string svg =
      "<svg class=\"chart\" id=\"" + std::string(id) +
      "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
      std::to_string(height) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
      std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + std::string(id) +
      "-title\">\n<title id=\"" + std::string(id) + "-title\">" + EscapeHtml(title) + "</title>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    const int top = static_cast<int>(i) * kRow;
    const int64_t value = std::max<int64_t>(bars[i].value, 0);
    // At least a sliver, so a small score still shows a bar.
    const int64_t length = value == 0 ? 0 : std::max<int64_t>(2, value * kWidth / largest);
    svg += "<g>";
    // Within a row of 36 units the text's baseline is at 14 and the bar runs from 19 to 31, which
    // leaves 5 units before the next row.
    svg += "<text x=\"0\" y=\"" + std::to_string(top + 14) +
           "\" font-size=\"13\" font-family=\"system-ui,sans-serif\" fill=\"#1f1d1a\">" +
           Html(bars[i].label) + "</text>";
    svg += "<text x=\"" + std::to_string(kWidth) + "\" y=\"" + std::to_string(top + 14) +
           "\" font-size=\"13\" font-family=\"system-ui,sans-serif\" fill=\"#4d4940\" "
           "text-anchor=\"end\">" +
           Commas(bars[i].value) + "</text>";
    // The pale track over the full width must be written before the coloured bar, since SVG paints
    // later elements over earlier ones.
    svg += "<rect x=\"0\" y=\"" + std::to_string(top + 19) + "\" width=\"" +
           std::to_string(kWidth) + "\" height=\"12\" fill=\"#eee8da\"/>";
    svg += "<rect x=\"0\" y=\"" + std::to_string(top + 19) + "\" width=\"" +
           std::to_string(length) + "\" height=\"12\" fill=\"" + std::string(colour) + "\"/>";
    svg += "</g>\n";
  }
  return svg + "</svg>";
}

// The content goes in as it is, so text from the league's files must have been through Html first.
// An empty class leaves the attribute out.
std::string Cell(std::string_view html, std::string_view cls = {}) {
  return (cls.empty() ? std::string("<td>") : "<td class=\"" + std::string(cls) + "\">") +
         std::string(html) + "</td>";
}

// Like Cell, this does not escape its text; the callers here pass fixed headings.
std::string Head(std::string_view text, std::string_view cls = {}) {
  return (cls.empty() ? std::string("<th scope=\"col\">")
                      : "<th scope=\"col\" class=\"" + std::string(cls) + "\">") +
         std::string(text) + "</th>";
}

// Id and label are written unescaped. The scorer's name is escaped but shown as stored, without
// the ProperCase that the tables apply through ShownName.
std::string LeaderItem(std::string_view id, std::string_view label, const HighScorer& scorer) {
  return "<li id=\"" + std::string(id) + "\"><span class=\"label\">" + std::string(label) +
         "</span> <span class=\"who\">" + Html(scorer.Name) +
         "</span> with <span class=\"money\">$" + WithCommas(scorer.Score) + "</span></li>\n";
}

std::string StandingsTable(const LeagueWebFacts& facts, const std::vector<RankedPlayer>& players) {
  if (players.empty()) return "<p class=\"empty\">No player in the league's standings yet.</p>\n";
  // The "wide" class hides a column on narrow screens, so a heading and its cells must both carry
  // it. If just one did, the remaining cells would slide under the wrong headings.
  std::string html = "<table id=\"standings-table\">\n<thead><tr>" + Head("Place", "num") +
                     Head("Player") + Head("BBS") + Head("Days", "num wide") +
                     Head("Games", "num wide") + Head("Last played", "wide") +
                     Head("Score", "num") + "</tr></thead>\n<tbody>\n";
  for (const RankedPlayer& p : players) {
    const LeagueEntry& e = *p.Entry;
    // OwnNumber 0 means that this BBS's number is not known. Without the first test, an entry
    // whose own league number is 0 would be highlighted as a local player.
    const bool own = facts.OwnNumber != 0 && e.LeagueNumber == facts.OwnNumber;
    html += own ? "<tr class=\"own\">" : "<tr>";
    // A null Bbs means that no list entry goes with the player's league number; the row is kept
    // and the gap shown in the "missing" style.
    html += Cell(std::to_string(p.Place), "num") + Cell(Html(ShownName(e.Name))) +
            (p.Bbs != nullptr ? Cell(Html(p.Bbs->Name)) : Cell(Html(kBbsNotFoundText), "missing")) +
            Cell(std::to_string(e.DaysPlayed), "num wide") +
            Cell(std::to_string(e.GamesPlayed), "num wide") + Cell(Html(e.LastPlayed), "wide") +
            Cell(WithCommas(e.Score), "num");
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n";
}

// Needs facts.Local to hold a record, since it is dereferenced without a test; LeaguePageHtml
// checks that before calling.
std::string LocalSection(const LeagueWebFacts& facts) {
  std::string html = "<section id=\"local\">\n<h2>" +
                     (facts.OwnName.empty() ? std::string("This BBS") : Html(facts.OwnName)) +
                     ": this month's top ten</h2>\n";
  const auto rows = LocalTable(*facts.Local);
  if (rows.empty())
    return html + "<p class=\"empty\">No game played here this month yet.</p>\n</section>\n";
  html += "<table id=\"local-table\">\n<thead><tr>" + Head("Place", "num") + Head("Player") +
          Head("Games", "num wide") + Head("Score", "num") + "</tr></thead>\n<tbody>\n";
  // The place is the slot's position in the table, not a count of the rows written, so places can
  // have gaps.
  for (const auto& [place, entry] : rows) {
    html += "<tr>" + Cell(std::to_string(place), "num") + Cell(Html(ShownName(entry->Name))) +
            Cell(std::to_string(entry->GamesPlayed), "num wide") +
            Cell(WithCommas(entry->TotalMoney), "num") + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</section>\n";
}

std::string ChartsSection(const LeagueWebFacts& facts, const std::vector<RankedPlayer>& players) {
  std::string html = "<section id=\"charts\">\n<h2>Charts</h2>\n<div class=\"charts\">\n";
  std::vector<Bar> top;
  for (const RankedPlayer& p : players) {
    // The first ten are the top ten because the players arrive in the order of the standings;
    // there is no sorting by score here.
    if (top.size() == 10) break;
    top.push_back({ShownName(p.Entry->Name), p.Entry->Score});
  }
  html += "<figure id=\"top-players\"><figcaption>The top players</figcaption>\n";
  html += top.empty() ? "<p class=\"empty\">No scores yet.</p>"
                      : BarChart("top-players-chart", "The top players' scores", top, "#b5651d");
  html += "\n</figure>\n";
  // The totals run parallel to facts.Bbss, so totals[i] belongs to the BBS in slot i. The loop
  // starts at 1 to leave out the header in slot 0.
  const std::vector<int64_t> totals = BbsScoreTotals(players, facts.Bbss);
  std::vector<Bar> bbss;
  for (size_t i = 1; i < facts.Bbss.size(); ++i) bbss.push_back({facts.Bbss[i].Name, totals[i]});
  html += "<figure id=\"bbs-totals\"><figcaption>Each BBS's total</figcaption>\n";
  html += bbss.empty() ? "<p class=\"empty\">No BBS in the league's list.</p>"
                       : BarChart("bbs-totals-chart",
                                  "Each BBS's total of its players' scores in the standings", bbss,
                                  "#2f6f8f");
  return html + "\n</figure>\n</div>\n</section>\n";
}

std::string BbsSection(const LeagueWebFacts& facts, const std::vector<RankedPlayer>& players) {
  std::string html = "<section id=\"bbss\">\n<h2>The league's BBSs</h2>\n";
  // A list of size 1 holds just the header, so it counts as empty, as does one with nothing in it.
  if (facts.Bbss.size() <= 1)
    return html + "<p class=\"empty\">No BBS in the league's list.</p>\n</section>\n";
  const std::vector<int64_t> totals = BbsScoreTotals(players, facts.Bbss);
  html += "<table id=\"bbs-table\">\n<thead><tr>" + Head("Number", "num") + Head("BBS") +
          Head("Sysop") + Head("City") + Head("Total", "num wide") + "</tr></thead>\n<tbody>\n";
  for (size_t i = 1; i < facts.Bbss.size(); ++i) {
    const BbsListEntry& bbs = facts.Bbss[i];
    // No separate test for an unknown OwnNumber is needed here, unlike in StandingsTable: i starts
    // at 1 and so cannot equal 0.
    html += static_cast<int32_t>(i) == facts.OwnNumber ? "<tr class=\"own\">" : "<tr>";
    html += Cell(std::to_string(i), "num") + Cell(Html(bbs.Name)) + Cell(Html(bbs.Sysop)) +
            Cell(Html(bbs.City)) + Cell(Commas(totals[i]), "num wide") + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</section>\n";
}

std::string StatusSection(const LeagueWebFacts& facts) {
  std::string html =
      "<section id=\"status\">\n<h2>League status</h2>\n<table id=\"status-table\">\n"
      "<thead><tr>" +
      Head("Number", "num") + Head("BBS") + Head("Last daily file taken") +
      Head("Nights missing", "num") + "</tr></thead>\n<tbody>\n";
  for (const BbsStatusRow& row : facts.Status) {
    // The two warnings are independent: a BBS that has sent a file before can still have nights
    // missing, and then just the count is highlighted, not the date.
    const bool missing = row.NightsMissing > 0;
    html += "<tr>" + Cell(std::to_string(row.Number), "num") +
            Cell(Html(BbsNameOf(facts, row.Number))) +
            Cell(row.LastTaken.empty() ? std::string("never") : Html(row.LastTaken),
                 row.LastTaken.empty() ? "missing" : "") +
            Cell(std::to_string(row.NightsMissing), missing ? "num missing" : "num") + "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</section>\n";
}

// ---- Plain lines -----------------------------------------------------------

// Right-justified in `width`, never cut.
std::string RightIn(const std::string& text, int width) {
  // The width is counted in bytes, which equals columns as long as the text is still in code page
  // 437. The text "7" in a width of 5 becomes four spaces and the 7, while text of five bytes or
  // more is returned unchanged.
  return static_cast<int>(text.size()) >= width ? text : PadLeft(text, width, ' ');
}

// The title must bring its own trailing space, as in "All Time ", because nothing is put between
// it and the fixed words.
std::string LeaderLine(std::string_view title, const HighScorer& scorer) {
  return std::string(title) + "InterBBS Hi Scorer: " + scorer.Name + " with $" +
         WithCommas(scorer.Score);
}

// ---- Reading ---------------------------------------------------------------

std::span<const uint8_t> Bytes(const std::string& data) {
  // A view without a copy: it is valid just as long as the string lives and is not changed.
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Returns an empty string on success and otherwise the text of the fault, as do the two readers
// below. The list is replaced once the file's length has been accepted, so the earlier failures
// leave it as it was.
std::string ReadBbsListFile(const std::string& path, std::vector<BbsListEntry>& list) {
  const int64_t size = NamedFileSize(path);
  if (size < 0) return std::string(kBbsListMissingMessage);
  std::string data;
  if (const int err = ReadWholeFile(path, data); err != 0)
    return std::string(kBbsListFileName) + " cannot be read (DOS error " + std::to_string(err) +
           ")";
  // This judges the bytes actually read, not the size asked for above, since the file can change
  // between the two calls. It must come before the loop, which takes a full record at each step
  // and would run past the end of a partial one.
  if (!BbsListSizeWhole(static_cast<int64_t>(data.size()))) {
    return std::string(kBbsListFileName) + " is damaged: " + std::to_string(data.size()) +
           " bytes are not whole " + std::to_string(kBbsListEntrySize) +
           "-byte records with the header first";
  }
  list.clear();
  for (size_t at = 0; at < data.size(); at += kBbsListEntrySize) {
    // Records are added in file order, so record n lands in list[n]. That makes the header slot 0
    // and lets a league number be used directly as an index, so no record may be skipped here.
    list.push_back(*DecodeBbsListEntry(Bytes(data).subspan(at, kBbsListEntrySize)));
  }
  return "";
}

// The checks go from presence to reading to length to integrity sum, each with its own message,
// and scores is assigned only after the last one has passed.
std::string ReadScoreFile(const std::string& path, LeagueScoreFile& scores) {
  if (!NamedFilePresent(path))
    return std::string(kLeagueScoreFileName) +
           " not found (the host's DAILYHOST writes it; "
           "VOIBBS reset makes an empty one)";
  std::string data;
  if (const int err = ReadWholeFile(path, data); err != 0)
    return std::string(kLeagueScoreFileName) + " cannot be read (DOS error " + std::to_string(err) +
           ")";
  std::optional<LeagueScoreFile> decoded = DecodeLeagueScoreFile(Bytes(data));
  if (!decoded) {
    return std::string(kLeagueScoreFileName) + " is damaged: " + std::to_string(data.size()) +
           " bytes, not one record of " + std::to_string(kLeagueScoreFileSize);
  }
  // The sum can be checked only on a decoded record. The message gives both figures, so that a
  // wrong stored sum can be compared with what the entries add up to.
  if (!IntegrityOk(*decoded)) {
    return std::string(kLeagueScoreFileName) +
           " is damaged: its integrity sum does not hold "
           "(stored " +
           std::to_string(decoded->IntegritySum) + ", computed " +
           std::to_string(LeagueIntegritySum(decoded->Entries)) + ")";
  }
  scores = std::move(*decoded);
  return "";
}

std::string ReadLocalScores(const std::string& path, std::optional<HighScoreRecord>& local) {
  // Cleared first, so that a missing or damaged file cannot leave a record from an earlier read in
  // place.
  local.reset();
  // Unlike the list and the score file, a missing local file is no fault. The optional stays
  // empty, and the page and the JSON leave their local part out.
  if (!NamedFilePresent(path)) return "";
  std::string data;
  if (const int err = ReadWholeFile(path, data); err != 0)
    return std::string(kHighScoreFileName) + " cannot be read (DOS error " + std::to_string(err) +
           ")";
  // Only a file that is too short is refused. A longer one is accepted, and the bytes after the
  // first record are ignored.
  if (data.size() < static_cast<size_t>(kHighScoreRecordSize)) {
    return std::string(kHighScoreFileName) + " is damaged: " + std::to_string(data.size()) +
           " bytes, shorter than its record of " + std::to_string(kHighScoreRecordSize);
  }
  local = DecodeHighScoreRecord(Bytes(data).first(kHighScoreRecordSize));
  return "";
}

// Upper-casing lets "web", "Web" and "WEB" all match. With no parameters the result is empty,
// which matches neither command.
std::string CommandOf(const std::vector<std::string>& params) {
  return params.empty() ? std::string() : UpperCase(params.front());
}

}  // namespace

std::string LeaguePageHtml(const LeagueWebFacts& facts) {
  // Ranked once and handed to the sections, so that the standings table, the charts and the BBS
  // totals agree with one another.
  const std::vector<RankedPlayer> players = LeagueStandings(facts.Scores, facts.Bbss);
  // Already escaped, so it is added to the page directly below; another pass through Html would
  // show the entities as text.
  const std::string own = Html(facts.OwnName);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"VOIBBS web\">\n<title>Vek Oil! InterBBS High Scores" +
      (own.empty() ? std::string() : " - " + own) + "</title>\n<style>" + std::string(kStyle) +
      "</style>\n</head>\n<body>\n<main>\n<header>\n<h1>Vek Oil! InterBBS High Scores</h1>\n";
  if (!own.empty()) {
    html += "<p class=\"sub\" id=\"this-bbs\">" + own +
            (facts.IsHost           ? std::string(", the league's host")
             : facts.OwnNumber != 0 ? ", BBS " + std::to_string(facts.OwnNumber) + " of the league"
                                    : std::string()) +
            "</p>\n";
  }
  html += "<p class=\"updated\" id=\"updated\">Last updated on <strong>" + Html(facts.Scores.Date) +
          "</strong> AT <strong>" + Html(facts.Scores.Time) + "</strong></p>\n</header>\n";
  html += "<section id=\"leaders\">\n<h2>Leaders</h2>\n<ul class=\"leaders\">\n" +
          LeaderItem("all-time", "All Time InterBBS Hi Scorer", facts.Scores.AllTime) +
          LeaderItem("last-month", "Last Months InterBBS Hi Scorer", facts.Scores.LastMonth) +
          "</ul>\n</section>\n";
  // The "two" class reserves a second column on wide screens. Without a local table to fill it,
  // that column would stay blank, so the class depends on the same test as the section itself.
  html += std::string("<div class=\"boards") + (facts.Local ? " two" : "") + "\">\n";
  html += "<section id=\"standings\">\n<h2>League standings</h2>\n" +
          StandingsTable(facts, players) + "</section>\n";
  if (facts.Local) html += LocalSection(facts);
  html += "</div>\n";
  html += ChartsSection(facts, players);
  html += BbsSection(facts, players);
  if (ShowsStatus(facts)) html += StatusSection(facts);
  html +=
      "<footer><p>Written by VOIBBS web from the league's files. The same facts for "
      "programs: <a href=\"league.json\">league.json</a>.</p></footer>\n"
      "</main>\n</body>\n</html>\n";
  return html;
}

// The JSON is put together by hand, so the commas need care: in the arrays the separator is
// written before an element, except for the first, which leaves no trailing comma. Numbers go in
// without thousands commas, because JSON does not allow them. Names appear as stored, and players'
// names also as "shown_name".
std::string LeagueJson(const LeagueWebFacts& facts) {
  const std::vector<RankedPlayer> players = LeagueStandings(facts.Scores, facts.Bbss);
  const std::vector<int64_t> totals = BbsScoreTotals(players, facts.Bbss);
  auto scorer = [](const HighScorer& s) {
    return "{\"name\": " + Json(s.Name) + ", \"score\": " + std::to_string(s.Score) + "}";
  };
  std::string json = "{\n  \"version\": " + std::to_string(kLeagueJsonVersion) + ",\n";
  json += "  \"bbs\": {\"number\": " + std::to_string(facts.OwnNumber) +
          ", \"name\": " + Json(facts.OwnName) +
          ", \"host\": " + (facts.IsHost ? "true" : "false") + "},\n";
  json += "  \"updated\": {\"date\": " + Json(facts.Scores.Date) +
          ", \"time\": " + Json(facts.Scores.Time) + "},\n";
  json += "  \"leaders\": {\"all_time\": " + scorer(facts.Scores.AllTime) +
          ", \"last_month\": " + scorer(facts.Scores.LastMonth) + "},\n";
  json += "  \"standings\": [";
  for (size_t i = 0; i < players.size(); ++i) {
    const RankedPlayer& p = players[i];
    const LeagueEntry& e = *p.Entry;
    json += std::string(i == 0 ? "\n" : ",\n") + "    {\"place\": " + std::to_string(p.Place) +
            ", \"name\": " + Json(e.Name) + ", \"shown_name\": " + Json(ShownName(e.Name)) +
            ", \"bbs\": " + std::to_string(e.LeagueNumber) +
            ", \"bbs_name\": " + (p.Bbs != nullptr ? Json(p.Bbs->Name) : std::string("null")) +
            ", \"last_played\": " + Json(e.LastPlayed) +
            ", \"days_played\": " + std::to_string(e.DaysPlayed) +
            ", \"games_played\": " + std::to_string(e.GamesPlayed) +
            ", \"score\": " + std::to_string(e.Score) + "}";
  }
  // An empty array closes on the same line; otherwise the bracket goes on a line of its own after
  // the last element.
  json += players.empty() ? "],\n" : "\n  ],\n";
  json += "  \"bbss\": [";
  for (size_t i = 1; i < facts.Bbss.size(); ++i) {
    const BbsListEntry& b = facts.Bbss[i];
    json += std::string(i == 1 ? "\n" : ",\n") + "    {\"number\": " + std::to_string(i) +
            ", \"name\": " + Json(b.Name) + ", \"sysop\": " + Json(b.Sysop) +
            ", \"city\": " + Json(b.City) + ", \"total\": " + std::to_string(totals[i]) + "}";
  }
  // No comma follows this bracket, because the local and status parts are both optional. Each of
  // them starts with its own comma, so any combination of the two gives valid JSON.
  json += facts.Bbss.size() <= 1 ? "]" : "\n  ]";
  if (facts.Local) {
    json += ",\n  \"local\": {\"date\": " + Json(facts.Local->MaintenanceDate) + ", \"top_ten\": [";
    const auto rows = LocalTable(*facts.Local);
    for (size_t i = 0; i < rows.size(); ++i) {
      const HighScoreEntry& e = *rows[i].second;
      json += std::string(i == 0 ? "\n" : ",\n") +
              "    {\"place\": " + std::to_string(rows[i].first) + ", \"name\": " + Json(e.Name) +
              ", \"shown_name\": " + Json(ShownName(e.Name)) +
              ", \"last_played\": " + Json(e.LastPlayDate) +
              ", \"days_played\": " + std::to_string(e.DaysPlayed) +
              ", \"games_played\": " + std::to_string(e.GamesPlayed) +
              ", \"score\": " + std::to_string(e.TotalMoney) + "}";
    }
    json += rows.empty() ? "]}" : "\n  ]}";
  }
  if (ShowsStatus(facts)) {
    json += ",\n  \"status\": [";
    for (size_t i = 0; i < facts.Status.size(); ++i) {
      const BbsStatusRow& row = facts.Status[i];
      json += std::string(i == 0 ? "\n" : ",\n") +
              "    {\"number\": " + std::to_string(row.Number) + ", \"name\": " +
              (LeagueNumberInRange(row.Number, static_cast<int32_t>(facts.Bbss.size()))
                   ? Json(facts.Bbss[row.Number].Name)
                   : std::string("null")) +
              ", \"last_taken\": " +
              (row.LastTaken.empty() ? std::string("null") : Json(row.LastTaken)) +
              ", \"nights_missing\": " + std::to_string(row.NightsMissing) + "}";
    }
    // There is no form for an empty array here, because ShowsStatus has already ruled out an empty
    // list.
    json += "\n  ]";
  }
  return json + "\n}\n";
}

// The header with the two leaders is returned even when there are no players; a line saying so
// then takes the place of the table.
std::vector<std::string> StandingsLines(const LeagueWebFacts& facts) {
  std::vector<std::string> lines;
  // The conversion to UTF-8 is the last step for a line. Padding after it would count bytes
  // instead of columns, and a name with accented letters would push its row out of line.
  auto add = [&lines](const std::string& cp437) { lines.push_back(Cp437ToUtf8(cp437)); };
  add("Vek Oil! InterBBS High Scores");
  add("Last updated on " + facts.Scores.Date + " AT " + facts.Scores.Time);
  add(LeaderLine("All Time ", facts.Scores.AllTime));
  add(LeaderLine("Last Months ", facts.Scores.LastMonth));
  add("");
  const std::vector<RankedPlayer> players = LeagueStandings(facts.Scores, facts.Bbss);
  if (players.empty()) {
    add("No player in the league's standings yet.");
    return lines;
  }
  // The widths must match those of the rows below: 5 + 2 + 30 + 2 + 32 + 2 + 14 makes 87 columns,
  // and "Place" with its two spaces covers the first seven.
  add("Place  " + PadRight("Player", 30, ' ') + "  " + PadRight("BBS", 32, ' ') + "  " +
      RightIn("Score", 14));
  for (const RankedPlayer& p : players) {
    const std::string bbs = p.Bbs != nullptr ? p.Bbs->Name : std::string(kBbsNotFoundText);
    add(RightIn(std::to_string(p.Place), 5) + "  " + PadRight(ShownName(p.Entry->Name), 30, ' ') +
        "  " + PadRight(bbs, 32, ' ') + "  " + RightIn(WithCommas(p.Entry->Score), 14));
  }
  return lines;
}

// Returns an empty string on success, else the first fault met. The parts are filled one after
// another, so after a fault some may be new and others not, and the caller must not use them.
// facts.Status is left alone. Without with_config no configuration is read, and the BBS counts as
// neither host nor numbered.
std::string ReadLeagueWebFacts(const std::string& program_dir_in, bool with_config,
                               LeagueWebFacts& facts) {
  const std::string program_dir = WithDirSeparator(program_dir_in);
  LeagueConfig config;
  if (with_config) {
    const int err = ReadLeagueConfig(program_dir + kLeagueConfigName, config);
    // DOS codes 2 and 3 are file not found and path not found; both mean here that the
    // configuration does not exist, while other codes are reported with their number.
    if (err == 2 || err == 3)
      return std::string(kLeagueConfigName) + " doesn't exist!! (in " + program_dir + ")";
    if (err != 0)
      return std::string(kLeagueConfigName) + " cannot be read (DOS error " + std::to_string(err) +
             ")";
  }
  if (std::string fault = ReadBbsListFile(program_dir + kBbsListFileName, facts.Bbss);
      !fault.empty())
    return fault;
  if (std::string fault = ReadScoreFile(program_dir + kLeagueScoreFileName, facts.Scores);
      !fault.empty())
    return fault;
  if (std::string fault = ReadLocalScores(program_dir + kHighScoreFileName, facts.Local);
      !fault.empty())
    return fault;
  facts.OwnName = config.BbsName;
  facts.IsHost = with_config && config.IsHost();
  facts.OwnNumber = 0;
  if (with_config) {
    // The number is looked up by the configured name, so the list must have been read before this
    // point. Where it ends up as 0, the page marks no row as its own.
    const std::string number =
        FindOwnLeagueNumber(std::span(facts.Bbss.data(), facts.Bbss.size()), config.BbsName);
    facts.OwnNumber = NumberOfText(number);
  }
  return "";
}

bool IsWebCommand(const std::vector<std::string>& params) { return CommandOf(params) == "WEB"; }

bool IsStandingsCommand(const std::vector<std::string>& params) {
  return CommandOf(params) == "STANDINGS";
}

// Returns 0 once both files are written, and 1 with a line to err otherwise.
int RunLeagueWeb(const std::string& program_dir, const std::vector<std::string>& params,
                 const std::vector<BbsStatusRow>& status, const LineOut& out, const LineOut& err) {
  if (params.size() < 2 || params[1].empty()) {
    err("Usage:  VOIBBS web DIR   (the directory the page and league.json are written into)");
    return 1;
  }
  const std::string& named = params[1];
  // A relative directory is taken from the program directory, not from the one the command was
  // started in. Calling front() depends on the test for an empty parameter above.
  const std::string dir = named.front() == '/' ? named : JoinPath(program_dir, named);
  // The directory must exist already; it is not created here.
  if (!IsDirectory(dir)) {
    err("VOIBBS web: " + named + " is no directory: nothing written");
    return 1;
  }
  LeagueWebFacts facts;
  // Everything is read and checked before the first write, so a damaged or missing league file
  // leaves the files of the last run in place.
  if (const std::string fault = ReadLeagueWebFacts(program_dir, true, facts); !fault.empty()) {
    err("VOIBBS web: " + fault + ": nothing written, the old page stays");
    return 1;
  }
  // Must come after the reading, which does not fill this field, and before the two texts are
  // built, or the host's status would be left out of both.
  facts.Status = status;
  // The page last: a reader who follows its link to league.json finds the
  // facts of the same night or a later one.
  for (const auto& [name, text] :
       {std::pair<const char*, std::string>{kJsonName, LeagueJson(facts)},
        std::pair<const char*, std::string>{kPageName, LeaguePageHtml(facts)}}) {
    // Both texts are complete before the first write, since the loop's list is built in full
    // beforehand. A failure ends the run at once: if league.json fails, the page is not touched,
    // and if the page fails, the new league.json stays beside the older page.
    if (const int code = ReplaceFile(JoinPath(dir, name), text, FollowLinks::kNo); code != 0) {
      err("VOIBBS web: " + JoinPath(dir, name) + " could not be written (DOS error " +
          std::to_string(code) + ")");
      return 1;
    }
  }
  out("VOIBBS web: " + JoinPath(dir, kPageName) + " and " + kJsonName + " written (standings of " +
      Cp437ToUtf8(facts.Scores.Date) + " " + Cp437ToUtf8(facts.Scores.Time) + ")");
  return 0;
}

int RunLeagueStandings(const std::string& program_dir, const LineOut& out, const LineOut& err) {
  LeagueWebFacts facts;
  // Passing false means that this command works without a configuration file, since the standings
  // need just the BBS list and the scores. The local score file is still read, though, and a
  // damaged one ends the command.
  if (const std::string fault = ReadLeagueWebFacts(program_dir, false, facts); !fault.empty()) {
    err("VOIBBS standings: " + fault);
    return 1;
  }
  for (const std::string& line : StandingsLines(facts)) out(line);
  return 0;
}

}  // namespace vek
