/*
 * Carries one caller through a session in four fixed steps: start-up, main menu, play and
 * farewell. Two flags steer the path between them: stop_play_ skips or ends the play loop, while
 * no_game_now_ skips today's games but still lets make-up days be offered. Start-up fills config_
 * and context_, which the later steps rely on. Each game gets a fresh state but draws on one
 * shared random generator, and its result goes to the scores before the caller is asked about
 * another.
 */
#include "game/door_flow.h"

#include <array>
#include <functional>
#include <memory>

#include "screens/widgets.h"
#include "game/game_loop.h"
#include "game/random.h"
#include "game/score_menu.h"
#include "platform/files/files.h"
#include "records/game_config.h"
#include "records/high_scores.h"
#include "records/monthly.h"
#include "records/play_context.h"
#include "records/player_file.h"
#include "screens/makeup_calendar.h"
#include "screens/record_screens.h"
#include "screens/side_screens.h"
#include "text/format.h"

namespace vek {
namespace {

// The door title in Start(), the log texts and the status row of the field screen spell out the
// name or version themselves, so a change here does not reach them.
constexpr const char* kGameName = "Vek Oil";
constexpr const char* kVersion = "1.0";
constexpr const char* kHelpFile = "VEKOIL.HLP";

// The product name in block letters: three rows of 34 columns.
constexpr std::array<const char*, 3> kLogo = {
    "  \xD2  \xD2 \xD2\xC4\xC4\xBF \xD2 \xDA\xD9   \xD6\xC4\xC4\xBF \xC4\xD2\xC4 \xD2     ",
    "  \xD3\xB7\xD6\xBD \xC7\xC4   \xC7\xC4\xB4    \xBA  \xB3  \xBA  \xBA     ",
    "   \xD3\xBD  \xD0\xC4\xC4\xD9 \xD0  \xC1   \xD3\xC4\xC4\xD9 \xC4\xD0\xC4 \xD0\xC4\xC4\xD9  "};

void DrawLogo(Widgets& widgets, int first_row) {
  for (int i = 0; i < 3; ++i) widgets.WriteAt(23, first_row + i, 11, 0, kLogo[i]);
}

// Right-justifies a prompt so that, asked from column 2, its last character lands in column 46.
// The 36 characters of the play-again question get nine leading spaces.
std::string Question(std::string_view text) { return PadLeft(text, 45, ' '); }

class DoorProgram {
 public:
  // Members are built in the order of their declarations below, not of this list. widgets_,
  // record_screens_ and players_ must stay declared ahead of the members that take them.
  DoorProgram(Door& door, const std::string& config_path)
      : door_(door),
        session_(door.Session()),
        clock_(door.GetClock()),
        config_path_(config_path),
        widgets_(door, door.Session().BbsName),
        record_screens_(widgets_),
        players_(record_screens_, config_, context_),
        scores_(players_, config_, context_, door.Session().UserName) {}

  void Run() {
    Start();
    MainMenuLoop();
    PlayLoop();
    End();
  }

 private:
  // Takes the log switch and file name as they stand at the call, so it is of use only once
  // Start() has filled config_ and context_.
  void Log(bool stamped, const std::string& text) {
    WriteActivityLog(clock_, config_.PlayLogEnabled, stamped, context_.LogFileName, text);
  }
  std::string CallerName() const { return ProperCase(session_.UserName); }

  // Counts from column 2: 77 spaces blank columns 2 to 78, and 76 stop one column earlier.
  void ClearRow23(int spaces) { widgets_.WriteAt(2, 23, 15, 0, RepeatChar(spaces, ' ')); }

  void ShowScores() {
    ScoreFiles files;
    files.ansi_bulletin = config_.AnsiBulletinPath;
    files.ascii_bulletin = config_.AsciiBulletinPath;
    files.interbbs_flag = config_.InterBbsFlag;
    ShowHighScores(widgets_, files, [this](std::string_view text) { Log(true, std::string(text)); });
  }

  void Start() {
    session_.DoorTitle = "Vek Oil v1.0";
    RequireFileSharing(record_screens_);
    Door::TerminalProbe terminal = door_.ProbeTerminal();
    rip_ = terminal.rip;
    if (!rip_ && !terminal.ansi) WarnNoAnsi(widgets_, kGameName);
    // A terminal that answered the ANSI probe keeps that answer; one that did
    // not is asked once more (its caller may have switched ANSI on after the
    // warning). The answer replaces what the drop file said.
    session_.AnsiEnabled = terminal.ansi || door_.DetectAnsi();
    // A terminal that answers is asked for its character set as well.
    if (session_.AnsiEnabled) door_.ProbeCharacterSet();
    if (rip_) {
      door_.DoorClearScreen();
      RipStartReset(door_);
      door_.DoorClearScreen();
    }
    // Replaces the whole context, so a field set by hand, such as GameNumber below, must be set
    // later. The name ends in the node number, VEKOIL.3 on node 3, which keeps the nodes apart.
    context_ = PlayContext::ForDate(DateText(clock_), "VEKOIL." + IntToText(session_.NodeNumber));
    players_.OpenPlayerFile();
    config_ = ReadGameConfig(config_path_, session_.UserName, record_screens_);
    scores_.ReadHighScores();
    // Works on the player file, scores and configuration together, so all three are opened or read
    // first. The caller's own record is looked up only afterwards.
    MonthlyMaintenance(record_screens_, players_, scores_, config_, context_);

    widgets_.ScreenColor(15, 0);
    door_.DoorClearScreen();
    context_.GameNumber = 1;
    DateTime now = clock_.Now();
    // The clock part counts hundredths of a second since midnight: 01:00:00.25 gives 3600 * 100 +
    // 25 = 360025. This is the one seeding of the session; later games continue the same sequence.
    random_ = std::make_unique<SeededRandom>(
        GameSeed(now.SecondsOfDay() * 100 + now.hundredths, session_.NodeNumber));
    widgets_.SetQuiet(FileExists("NOBEEP"));
    players_.FindOrCreatePlayer(session_.FirstName, ExtractWords(2, 1, session_.UserName));

    widgets_.ScreenColor(15, 0);
    door_.DoorClearScreen();
    session_.Activity = "title";
    DrawLogo(widgets_, 5);
    ShowTitleBox(widgets_, config_.DonatedByLine, kGameName, kVersion, 11);
    Log(false, RepeatChar(63, '-'));
    Log(true, "User " + CallerName() + " entered Vek Oil");
  }

  // Shows the menu again after scores, instructions or a declined quit. A confirmed quit sets
  // stop_play_, so PlayLoop() does nothing and control falls through to End().
  void MainMenuLoop() {
    bool leave = false;
    while (!leave) {
      session_.Activity = "main menu";
      widgets_.ScreenColor(15, 0);
      door_.DoorClearScreen();
      DrawLogo(widgets_, 4);
      switch (MainMenu(widgets_, kGameName, 3)) {
        case 'P':
          // The record as it stands: the same caller may be playing on another node.
          players_.Refresh();
          if (MayPlay(widgets_, players_, config_, context_)) {
            game_of_day_ = 1;
          } else {
            // A caller with no game today still leaves the menu: PlayLoop() then goes straight to
            // the make-up days.
            no_game_now_ = true;
          }
          leave = true;
          break;
        case 'H':
          session_.Activity = "scores";
          ShowScores();
          break;
        case 'I':
          session_.Activity = "instructions";
          ShowInstructions(widgets_, kHelpFile);
          break;
        case 'Q':
          if (widgets_.AskYesNo("Quit Now?", 30, 21, 4, 0, 15, 0)) {
            widgets_.WriteAt(30, 21, 15, 0, RepeatChar(40, ' '));
            leave = true;
            stop_play_ = true;
          }
          break;
        default:
          break;
      }
    }
  }

  // The state lives only for this game. PlayGame() changes it through the context, which is why
  // the caller's final money can be read from it for the scores afterwards.
  void PlayOneGame() {
    session_.Activity = "game";
    GameState state;
    state.Player(1).Name = config_.PlayerDisplayName;
    state.Player(2).Name = config_.ComputerDisplayName;
    GameContext game(widgets_, state, *random_);
    game.game_number = context_.GameNumber;
    game.play_day = context_.PlayDay;
    game.computer_name = config_.ComputerName;
    game.caller_first_name = session_.FirstName;
    game.bbs_name = session_.BbsName;
    game.caller_total_money = players_.Record().TotalMoney;
    game.show_high_scores = [this] { ShowScores(); };
    // The log line is written when the game calls back, not here, and reads the game number and
    // play day at that moment.
    game.on_field_drawn = [this] {
      Log(true, "User " + CallerName() + " played game number " + IntToText(game_of_day_) +
                    " for day " + IntToText(context_.PlayDay));
    };
    game.help_file = kHelpFile;
    PlayGame(game);
    ShowSummary(game);
    scores_.UpdateScoresAndBulletins("", state.Player(1).Money);
  }

  // Games of one play day, while the allowance lasts and the caller wants more.
  void PlayGamesOfTheDay() {
    for (;;) {
      PlayOneGame();
      int games_left = players_.Record().GamesLeft;
      // With an allowance of 3, a count of 1 to 3 leads to the question; 0, or 4 and more, returns
      // without asking.
      if (games_left == 0 || games_left > NumberOfText(config_.GamesPerDay)) return;
      ClearRow23(77);
      if (!widgets_.AskYesNo(Question("Would You Like To Play Another Game?"), 2, 23, 3, 0, 15, 0)) {
        ClearRow23(76);
        return;
      }
      // The record as it stands after the question: the same caller may have
      // used the day's last game on another node meanwhile.
      players_.Refresh();
      if (players_.Record().GamesLeft == 0) return;
      ++game_of_day_;
    }
  }

  // Alternates between the games of one play day and the offer of a make-up day, until no such day
  // is left or the caller declines or exits the calendar.
  void PlayLoop() {
    while (!stop_play_) {
      if (!no_game_now_) PlayGamesOfTheDay();
      players_.Refresh();
      if (!MakeUpDaysAvailable(players_, config_, context_)) {
        stop_play_ = true;
        break;
      }
      ClearRow23(77);
      if (!widgets_.AskYesNo(Question("Would You Like To Play Make Up Days?"), 2, 23, 2, 0, 15, 0)) {
        ClearRow23(76);
        stop_play_ = true;
        break;
      }
      // The count runs on across play days: after two games today the first make-up game is number
      // 3, and after none it is number 1.
      ++game_of_day_;
      if (MakeUpCalendar(widgets_, players_, config_, context_) == kMakeUpExit) {
        stop_play_ = true;
        break;
      }
      ++context_.MakeUpCount;
      // End() hands this flag to ThanksScreen along with the callback that updates the bulletins,
      // so a new play day starts with it cleared.
      context_.BulletinsWritten = false;
      no_game_now_ = false;
    }
  }

  // Also reached straight from a quit at the menu, so that caller gets the same questions.
  void End() {
    session_.Activity = "leaving";
    if (widgets_.AskYesNo(Question("Would You Like To View The Scores?"), 2, 23, 5, 0, 15, 0)) {
      ShowScores();
    }
    ClearRow23(76);
    if (config_.CommentsEnabled) {
      if (widgets_.AskYesNo(Question("Would You Like To Leave The Sysop Feedback?"), 2, 23, 2, 0,
                            15, 0)) {
        SysopFeedback(widgets_, config_.CommentsFilePath, kGameName, kVersion, context_.TodayText);
      }
      ClearRow23(76);
    }
    ThanksScreen(widgets_, context_.BulletinsWritten,
                 [this] { scores_.UpdateScoresAndBulletins("NOUSERUPDATE"); });
    Log(true, "User " + CallerName() + " exited Vek Oil normally");
    if (rip_) {
      door_.DoorClearScreen();
      RipEndReset(door_);
      door_.DoorClearScreen();
    }
    // Comes last because the scores work through the player file, and ThanksScreen may still
    // update them.
    players_.ClosePlayerFile();
  }

  Door& door_;
  DoorSession& session_;
  Clock& clock_;
  std::string config_path_;
  GameConfig config_;
  PlayContext context_;
  Widgets widgets_;
  RecordScreens record_screens_;
  PlayerFile players_;
  HighScores scores_;
  // Null until Start() seeds it; PlayOneGame() dereferences it without a check.
  std::unique_ptr<Random> random_;
  bool rip_ = false;
  bool stop_play_ = false;
  bool no_game_now_ = false;
  int game_of_day_ = 0;
};

}  // namespace

void RunDoorProgram(Door& door, const std::string& config_path) {
  DoorProgram program(door, config_path);
  program.Run();
}

}  // namespace vek
