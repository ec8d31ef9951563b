// What the setup program asks for and the two files it keeps it in: the
// door's VEKOIL.CFG (fifteen lines) and the league utility's VOIBBS.CFG
// (eleven values and a comment block), with the defaults a new BBS starts
// from and the league's four working directories.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/clock.h"
#include "platform/process/program_end.h"

namespace vek {

inline constexpr char kGameConfigFile[] = "VEKOIL.CFG";
inline constexpr char kLeagueConfigFile[] = "VOIBBS.CFG";

// The door's settings, one member per line of VEKOIL.CFG.
struct GameSettings {
  std::string bbs_type;          // 1
  std::string drop_file_path;    // 2
  std::string bbs_name;          // 3
  std::string sysop_name;        // 4
  int32_t locked_baud = 0;       // 5
  std::string ascii_bulletin;    // 6
  std::string ansi_bulletin;     // 7
  std::string comments_file;     // 8
  int16_t games_per_day = 0;     // 9
  int16_t total_extra_days = 0;  // 10
  int16_t extra_start_day = 0;   // 11
  std::string log_option;        // 12
  std::string donated_by;        // 13
  std::string computer_name;     // 14
  std::string inter_bbs;         // 15
  bool operator==(const GameSettings&) const = default;
};

// The league utility's settings that the sysop chooses (VOIBBS.CFG lines
// 1, 2, 4, 5, 10 and 11; the others are fixed).
struct LeagueSettings {
  std::string own_address;   // 1
  std::string hub_address;   // 2
  std::string netmail_dir;   // 4
  std::string incoming_dir;  // 5
  std::string bbs_name;      // 10
  std::string crash_flag;    // 11
  bool operator==(const LeagueSettings&) const = default;
};

// The defaults of a new BBS. The drop-file directory, the bulletins and the
// comments file lie in `current_dir` (the door's directory, where setup
// runs), written out in full while that fits the form's 49 characters and
// relative to it otherwise.
GameSettings DefaultGameSettings(const std::string& current_dir);
LeagueSettings DefaultLeagueSettings();

// The settings in the bytes of a VEKOIL.CFG: lines 1-4, 6-8 and 12-15 as
// text, lines 5 and 9-11 as numbers, read as the door reads its numbers
// (a number ends at a blank and the rest of its line is skipped). A line
// missing at the end reads as empty or 0. A numeric line that holds no
// number, or one too big for its setting, is run-time error 106.
GameSettings GameSettingsFromText(std::string_view bytes);
// The league settings in the bytes of a VOIBBS.CFG (lines 3 and 6-9 are
// skipped, missing lines read as empty).
LeagueSettings LeagueSettingsFromText(std::string_view bytes);

// The file's text: fifteen lines, numbers in decimal without padding, each
// line ended by CR LF.
std::string GameConfigText(const GameSettings& settings);
// The file's text: the eleven values (the netmail and incoming directories
// in the path case below, the four working directories by name) and the
// comment block, 23 lines ended by CR LF.
std::string LeagueConfigText(const LeagueSettings& settings);

// A DOS path in upper case, as DOS would store it; a value holding "/" is
// a Linux path, whose letter case names another file, and is kept as typed.
std::string PathCase(std::string_view path);

// Reads `settings` from the file `path` when it exists (true) and leaves
// them alone when it does not (false). An I/O error or a bad number ends
// the program with a run-time error.
bool LoadGameConfig(const std::string& path, GameSettings& settings);
bool LoadLeagueConfig(const std::string& path, LeagueSettings& settings);

// Writes the file whole (a new file takes the old one's place at once, so
// a failure leaves the old file as it was); an I/O error, or a symbolic
// link under the name (never written through), ends the program with a
// run-time error.
// The same holds for VOIBBS.DAT and VEKOIL.HLP below, which setup only ever
// creates where no entry of the name is.
void SaveGameConfig(const std::string& path, const GameSettings& settings);
void SaveLeagueConfig(const std::string& path, const LeagueSettings& settings);

// The league utility's working directories, relative to the program directory.
inline constexpr const char* kLeagueDirectories[] = {"INFILES", "OUTFILES", "OUTZIP", "INZIP"};
// Creates the four in `dir` ("" for the current directory); one that exists
// already, or cannot be made, is passed over. A symbolic link under one of
// the names ends the program with a run-time error naming it.
void CreateLeagueDirectories(const std::string& dir);

// The league score file a new league starts with, and the door's help file.
inline constexpr char kLeagueScoreFile[] = "VOIBBS.DAT";
inline constexpr char kHelpFile[] = "VEKOIL.HLP";

// Writes an empty VOIBBS.DAT dated `now` into `dir` ("" for the current
// directory), as the league utility's RESET does, unless the directory
// holds one (in any letter case). An I/O error ends the program with a
// run-time error.
void CreateLeagueScoreFile(const std::string& dir, const DateTime& now);

// Where an installed or built setup finds VEKOIL.HLP, in the order looked
// at, for the program in `program_dir`: the installed share/vekoil/ beside
// its bin/, the program's own directory, and the data/ directory of the
// checkout a build directory lies in.
std::vector<std::string> HelpFileSources(const std::string& program_dir);

// Where the guides are for the program in `program_dir`: the installed
// share/doc/vekoil/ beside its bin/, else the docs/ of the checkout a build
// directory lies in, as a full path; "" when neither holds sysop-guide.md.
std::string DocsDirectory(const std::string& program_dir);

// Copies the first of `sources` that is a file into `dir` as VEKOIL.HLP
// unless the directory holds one already. False when it holds none and no
// source was found; an I/O error ends the program with a run-time error.
bool CopyHelpFile(const std::string& dir, const std::vector<std::string>& sources);

// A run-time error at a code address of the setup program: which file and
// line it met, so the report says where the program stopped, and what was
// wrong there (empty: the error's own text).
class RunTimeErrorAt : public ProgramEnd {
 public:
  RunTimeErrorAt(int code, uint16_t segment, uint16_t offset, std::string what = {})
      : ProgramEnd(code, true), segment_(segment), offset_(offset), what_(std::move(what)) {}
  uint16_t Segment() const { return segment_; }
  uint16_t Offset() const { return offset_; }
  const std::string& What() const { return what_; }

 private:
  uint16_t segment_;
  uint16_t offset_;
  std::string what_;
};

// The line that reports a run-time error: "Runtime error 106 at 0001:0009".
// The segment names the work (1 reading VEKOIL.CFG, 2 writing it, 3 reading
// VOIBBS.CFG, 4 writing it, 5 writing VOIBBS.DAT, 6 copying VEKOIL.HLP,
// 7 making the league directories),
// the offset the line it was at; an error from anywhere else is at
// 0000:0000.
std::string RuntimeErrorLine(const ProgramEnd& end);

// The plain line that follows it: the file and line and what was wrong,
// such as "VEKOIL.CFG line 5: not a number (Locked Baud Rate)" or
// "VOIBBS.CFG: could not be written (File access denied)"; empty for an
// error from anywhere else.
std::string RuntimeErrorPlace(const ProgramEnd& end);

}  // namespace vek
