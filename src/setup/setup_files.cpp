/*
 * Turns the settings structs into the CR LF text of VEKOIL.CFG and VOIBBS.CFG and back, and makes
 * the league directories, score file and help copy that go with them. A value is known solely by
 * its line's position, so the FromText readers and the ConfigText writers have to keep the same
 * order. Loading runs through ReadConfigFile and then a parser; saving builds the whole text first
 * and hands it to WriteConfigFile. Failures are thrown as RunTimeErrorAt with a segment for the
 * work and an offset for the line. RuntimeErrorLine and RuntimeErrorPlace turn these into the two
 * lines of the report.
 */
#include "setup/setup_files.h"

#include <cstdio>
#include <iterator>
#include <limits>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "text/format.h"
#include "text/runtime_errors.h"
#include "text/text_reader.h"

namespace vek {
namespace {

// Code segments of the run-time error report, one per piece of work.
constexpr uint16_t kReadingGameConfig = 1;
// These values double as indexes into kWork in RuntimeErrorPlace, so a new segment needs a row at
// the same position there. 0 stays free for errors that carry no place.
constexpr uint16_t kWritingGameConfig = 2;
constexpr uint16_t kReadingLeagueConfig = 3;
constexpr uint16_t kWritingLeagueConfig = 4;
constexpr uint16_t kWritingLeagueScores = 5;
constexpr uint16_t kCopyingHelpFile = 6;
constexpr uint16_t kMakingLeagueDirectories = 7;

// ReadConfigFile compares kFileNotFound with what ReadWholeFile returns, so these share the
// numbering of the file functions' error codes.
constexpr int kInvalidNumericFormat = 106;
constexpr int kFileNotFound = 2;
constexpr int kFileAccessDenied = 5;

// The longest path the game form holds.
constexpr size_t kPathFieldWidth = 49;

// `name` in `dir` written out in full when that fits the form's path
// fields, else relative to the current directory, which is `dir`.
std::string InDirectory(const std::string& dir, const std::string& name) {
  std::string full = dir;
  if (name.empty()) {
    if (full.empty()) full = ".";
  } else if (full.empty() || full.back() != '/') {
    full += '/' + name;
  } else {
    full += name;
  }
  // VOSCORE.ASC has 11 characters, so a directory of 37 gives 37 + 1 + 11 = 49 and is kept in
  // full, while one of 38 gives 50 and yields the bare name.
  if (full.size() <= kPathFieldWidth) return full;
  return name.empty() ? "." : name;
}

// The setting of each numeric line of VEKOIL.CFG, as the form labels it.
std::string_view NumberLineName(int line) {
  // The cases are line numbers counted from 1, as GameSettingsFromText passes them.
  switch (line) {
    case 5: return "Locked Baud Rate";
    case 9: return "Max # Games/Day";
    case 10: return "Total Extra Days";
    case 11: return "Extra Start Day";
    default: return "";
  }
}

// A number of VEKOIL.CFG `line`, read by `in`, within [low, high].
int32_t ReadNumberLine(TextReader& in, int line, int32_t low, int32_t high) {
  int32_t value = in.ReadNumber();
  if (in.Failed() || value < low || value > high) {
    const std::string what = in.Failed() ? "not a number" : "a number out of range";
    throw RunTimeErrorAt(kInvalidNumericFormat, kReadingGameConfig, static_cast<uint16_t>(line),
                         what + " (" + std::string(NumberLineName(line)) + ")");
  }
  return value;
}

// The bounds passed down are those of int16_t, so the cast cannot change the value.
int16_t ReadShortLine(TextReader& in, int line) {
  return static_cast<int16_t>(ReadNumberLine(in, line, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}

// A door directory may be writable by other users (the BBS's), who could
// plant a symbolic link at a name setup writes, so that the sysop's setup
// replaced a file elsewhere: setup stops instead, naming it. (A link planted
// after this look is replaced by the new file, never followed.)
void RefuseLink(const std::string& path, uint16_t segment) {
  // The check and the message both use the resolved name, so the sysop is told the entry that was
  // found, not the name that was asked for.
  const std::string found = ResolvePath(path);
  if (EntryKindOf(found) != EntryKind::kLink) return;
  throw RunTimeErrorAt(kFileAccessDenied, segment, 0,
                       BaseNameOf(found) + " is a symbolic link: setup writes nothing through "
                       "a link (remove it and run setup again)");
}

// The whole file, or false when there is none; any other failure is a
// run-time error at `segment`. A link is refused before anything is shown.
bool ReadConfigFile(const std::string& path, uint16_t segment, std::string& bytes) {
  RefuseLink(path, segment);
  int err = ReadWholeFile(path, bytes);
  // A missing file is an ordinary result: the Load functions return false and the caller keeps the
  // defaults it filled in beforehand.
  if (err == kFileNotFound) return false;
  // Offset 0 means no particular line, and RuntimeErrorPlace then leaves out the "line" part.
  if (err != 0) throw RunTimeErrorAt(err, segment, 0);
  return true;
}

void WriteConfigFile(const std::string& path, uint16_t segment, const std::string& text) {
  RefuseLink(path, segment);
  int err = ReplaceFileAsNamed(path, text);
  if (err != 0) throw RunTimeErrorAt(err, segment, 0);
}

// The ending is CR LF on whatever platform this runs. A value must hold no line break of its own,
// since the readers find values by counting lines.
void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += "\r\n";
}

// VOIBBS.CFG after its eleven values: what each line holds.
constexpr std::string_view kLeagueComments[] = {
    "(**************  IBBS.CFG - Everything after line 11 is ignored. ************)",
    "Line  1:  Your Net Address",
    "Line  2:  The To Net Address",
    "Line  3:  This Door's Name",
    "Line  4:  Netmail Path",
    "Line  5:  Incoming File Path",
    "Line  6:  Name Of Directory To Decompress Incoming Files To",
    "Line  7:  Name Of Directory Holding Outgoing Files To Be Compressed",
    "Line  8:  Name Of Directory Holding Compressed Outgoing Files",
    "Line  9:  Name Of Directory Holding Compressed Incoming Files",
    "Line 10:  BBS Name - *** MUST MATCH EXACTLY THE NAME IN THE GAME .CFG FILE",
    "Line 11:  Crash or Hold flag for messages - C for Crash, H for Hold",
};

constexpr std::string_view kDoorName = "Vek Oil";

}  // namespace

GameSettings DefaultGameSettings(const std::string& current_dir) {
  GameSettings s;
  s.bbs_type = "GAP";
  s.drop_file_path = InDirectory(current_dir, "");
  // This text and "Your Name" below must match kPlaceholders in setup_screens.cpp letter for
  // letter, or the form would accept them as real values.
  s.bbs_name = "Your BBS name";
  s.sysop_name = "Your Name";
  s.locked_baud = 0;
  // Two files: the ANSI bulletin would overwrite a plain one of the same name.
  s.ascii_bulletin = InDirectory(current_dir, "VOSCORE.ASC");
  s.ansi_bulletin = InDirectory(current_dir, "VOSCORE.ANS");
  s.comments_file = InDirectory(current_dir, "COMMENTS.DRS");
  s.games_per_day = 4;
  s.total_extra_days = 2;
  s.extra_start_day = 5;
  s.log_option = "A";
  s.donated_by = "";
  s.computer_name = "Computer";
  // "Y" is what makes RunSetup go on to ask about the league files.
  s.inter_bbs = "Y";
  return s;
}

LeagueSettings DefaultLeagueSettings() {
  LeagueSettings s;
  s.own_address = "0:0000/0000";
  s.hub_address = "0:0000/0000";
  s.netmail_dir = "C:\\FD\\NETMAIL";
  s.incoming_dir = "C:\\FD\\FILES";
  // Left empty because RunSetup fills in the game form's BBS name before the league form opens.
  s.bbs_name = "";
  s.crash_flag = "C";
  return s;
}

GameSettings GameSettingsFromText(std::string_view bytes) {
  TextReader in(bytes);
  GameSettings s;
  s.bbs_type = in.ReadText();
  s.drop_file_path = in.ReadText();
  s.bbs_name = in.ReadText();
  s.sysop_name = in.ReadText();
  // The range is all of int32_t, so here just a failed read can raise the error.
  s.locked_baud = ReadNumberLine(in, 5, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
  s.ascii_bulletin = in.ReadText();
  s.ansi_bulletin = in.ReadText();
  s.comments_file = in.ReadText();
  // The number passed is for the error report and does not move the reader: it has to agree with
  // the count of reads made before it.
  s.games_per_day = ReadShortLine(in, 9);
  s.total_extra_days = ReadShortLine(in, 10);
  s.extra_start_day = ReadShortLine(in, 11);
  s.log_option = in.ReadText();
  s.donated_by = in.ReadText();
  s.computer_name = in.ReadText();
  s.inter_bbs = in.ReadText();
  return s;
}

LeagueSettings LeagueSettingsFromText(std::string_view bytes) {
  TextReader in(bytes);
  LeagueSettings s;
  s.own_address = in.ReadText();
  s.hub_address = in.ReadText();
  in.SkipLine();  // the door's name, always "Vek Oil"
  s.netmail_dir = in.ReadText();
  s.incoming_dir = in.ReadText();
  for (int line = 6; line <= 9; ++line) in.SkipLine();  // the working directories
  s.bbs_name = in.ReadText();
  s.crash_flag = in.ReadText();
  return s;
}

// Mirrors GameSettingsFromText: four texts, a number, three texts, three numbers and four texts
// make the fifteen lines.
std::string GameConfigText(const GameSettings& s) {
  std::string text;
  for (const std::string* line : {&s.bbs_type, &s.drop_file_path, &s.bbs_name, &s.sysop_name}) {
    AddLine(text, *line);
  }
  AddLine(text, IntToText(s.locked_baud));
  for (const std::string* line : {&s.ascii_bulletin, &s.ansi_bulletin, &s.comments_file}) {
    AddLine(text, *line);
  }
  for (int16_t number : {s.games_per_day, s.total_extra_days, s.extra_start_day}) {
    AddLine(text, IntToText(number));
  }
  for (const std::string* line : {&s.log_option, &s.donated_by, &s.computer_name, &s.inter_bbs}) {
    AddLine(text, *line);
  }
  return text;
}

std::string LeagueConfigText(const LeagueSettings& s) {
  std::string text;
  AddLine(text, s.own_address);
  AddLine(text, s.hub_address);
  AddLine(text, kDoorName);
  // The case is changed on the way out, so the caller's settings stay as typed while the file gets
  // C:\FD\NETMAIL for c:\fd\netmail.
  AddLine(text, PathCase(s.netmail_dir));
  AddLine(text, PathCase(s.incoming_dir));
  for (const char* dir : kLeagueDirectories) AddLine(text, dir);
  AddLine(text, s.bbs_name);
  AddLine(text, s.crash_flag);
  for (std::string_view line : kLeagueComments) AddLine(text, line);
  return text;
}

std::string PathCase(std::string_view path) {
  // A single "/" anywhere is enough: C:/fd/Mail is kept as it is, while C:\fd\Mail becomes
  // C:\FD\MAIL.
  if (path.find('/') != std::string_view::npos) return std::string(path);
  return UpperCase(path);
}

bool LoadGameConfig(const std::string& path, GameSettings& settings) {
  std::string bytes;
  if (!ReadConfigFile(path, kReadingGameConfig, bytes)) return false;
  // The parser fills a struct of its own and throws on a bad number, so `settings` is either
  // replaced whole or left untouched.
  settings = GameSettingsFromText(bytes);
  return true;
}

bool LoadLeagueConfig(const std::string& path, LeagueSettings& settings) {
  std::string bytes;
  if (!ReadConfigFile(path, kReadingLeagueConfig, bytes)) return false;
  settings = LeagueSettingsFromText(bytes);
  return true;
}

void SaveGameConfig(const std::string& path, const GameSettings& settings) {
  WriteConfigFile(path, kWritingGameConfig, GameConfigText(settings));
}

void SaveLeagueConfig(const std::string& path, const LeagueSettings& settings) {
  WriteConfigFile(path, kWritingLeagueConfig, LeagueConfigText(settings));
}

void CreateLeagueDirectories(const std::string& dir) {
  std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + '/';
  for (const char* name : kLeagueDirectories) {
    // Checked name by name just before each is made, so a link at the third name stops setup with
    // the first two already dealt with.
    RefuseLink(prefix + name, kMakingLeagueDirectories);
    MakeDirectory(prefix + name);
  }
}

void CreateLeagueScoreFile(const std::string& dir, const DateTime& now) {
  const std::string path = dir.empty() || dir.back() == '/' ? dir + kLeagueScoreFile
                                                            : dir + '/' + kLeagueScoreFile;
  // Comes before the existence test, so that a link under the name ends the program instead of
  // passing for a score file already there.
  RefuseLink(path, kWritingLeagueScores);
  if (FileExists(path)) return;
  // Made only where no entry is: a name taken meanwhile is left as it is.
  const std::vector<uint8_t> bytes = Encode(EmptyLeagueScoreFile(now));
  // The length is passed explicitly because the encoded file is binary and may hold zero bytes.
  int err = CreateWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                               bytes.size()));
  if (err != 0) throw RunTimeErrorAt(err, kWritingLeagueScores, 0);
}

std::vector<std::string> HelpFileSources(const std::string& program_dir) {
  // With no sources CopyHelpFile can succeed solely on a help file already in place.
  if (program_dir.empty()) return {};
  const std::string base = program_dir.back() == '/' ? program_dir : program_dir + '/';
  return {base + "../share/vekoil/" + kHelpFile, base + kHelpFile, base + "../data/" + kHelpFile};
}

std::string DocsDirectory(const std::string& program_dir) {
  if (program_dir.empty()) return "";
  const std::string prefix = DirectoryOf(program_dir);
  for (const std::string& dir : {prefix + "/share/doc/vekoil", prefix + "/docs"}) {
    // The sysop guide stands for the whole directory; the league guide is not looked for.
    if (IsRegularFile(dir + "/sysop-guide.md")) return dir;
  }
  return "";
}

bool CopyHelpFile(const std::string& dir, const std::vector<std::string>& sources) {
  const std::string target = dir.empty() || dir.back() == '/' ? dir + kHelpFile
                                                              : dir + '/' + kHelpFile;
  RefuseLink(target, kCopyingHelpFile);
  // A help file already there counts as success and is never overwritten.
  if (FileExists(target)) return true;
  for (const std::string& source : sources) {
    if (!IsRegularFile(source)) continue;
    std::string bytes;
    int err = ReadWholeFile(source, bytes);
    if (err == 0) err = CreateWhole(target, bytes);
    // A source that exists but cannot be read or copied ends the search with an error; the later
    // sources are not tried in its place.
    if (err != 0) throw RunTimeErrorAt(err, kCopyingHelpFile, 0);
    return true;
  }
  return false;
}

std::string RuntimeErrorPlace(const ProgramEnd& end) {
  const auto* at = dynamic_cast<const RunTimeErrorAt*>(&end);
  if (at == nullptr) return "";
  struct Work {
    const char* file;
    const char* failure;
  };
  // Indexed by segment. Row 0 is a filler, and the last row names no file because its work covers
  // four directories.
  static constexpr Work kWork[] = {
      {"", ""},
      {kGameConfigFile, "could not be read"},
      {kGameConfigFile, "could not be written"},
      {kLeagueConfigFile, "could not be read"},
      {kLeagueConfigFile, "could not be written"},
      {kLeagueScoreFile, "could not be written"},
      {kHelpFile, "could not be copied"},
      {"", "a league directory could not be made"},
  };
  if (at->Segment() == 0 || at->Segment() >= std::size(kWork)) return "";
  const Work& work = kWork[at->Segment()];
  if (*work.file == '\0') return at->What().empty() ? work.failure : at->What();
  std::string line = work.file;
  if (at->Offset() != 0) line += " line " + std::to_string(at->Offset());
  line += ": ";
  // A text given with the error replaces the table's wording and the code's own text; the file
  // name and line stay in front of it.
  if (!at->What().empty()) return line + at->What();
  return line + work.failure + " (" + std::string(RuntimeErrorText(end.Code())) + ")";
}

std::string RuntimeErrorLine(const ProgramEnd& end) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (const auto* at = dynamic_cast<const RunTimeErrorAt*>(&end)) {
    segment = at->Segment();
    offset = at->Offset();
  }
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", segment, offset);
  return "Runtime error " + std::to_string(end.Code()) + " at " + address;
}

}  // namespace vek
