/*
 * Plays whole games through PlayGame with typed keys and checks the order of a turn, the ways a
 * game ends and the summary. The short tests change the board in a hook that runs once the field
 * is drawn, so the new game's set-up does not undo it. The soak test plays 1000 games with Bot
 * choosing keys from the screen, while Ledger works out each side's money from the board and the
 * messages. At each wait for a key the two accounts must agree, and CheckOneWay compares the board
 * with the previous one.
 */
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/process/program_end.h"
#include "support/game_fixture.h"
#include "text/format.h"

namespace vek {
namespace {

using test::GameFixture;

size_t Find(const std::string& text, std::string_view what, size_t from = 0) {
  return text.find(what, from);
}
int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}
constexpr size_t npos = std::string::npos;

class GameLoopTest : public ::testing::Test, public GameFixture {
 protected:
  PlayerState& Caller() { return state.Player(kCaller); }
  PlayerState& Computer() { return state.Player(kComputer); }
  // Plays a game whose field is prepared by `setup` right after it is drawn.
  void Play(std::string_view keys, std::function<void()> setup = {}) {
    // An empty setup also clears the hook of an earlier call. Keys left over at the end mean that
    // the game stopped sooner than the test expects.
    ctx->on_field_drawn = std::move(setup);
    Keys(keys);
    PlayGame(*ctx);
    EXPECT_TRUE(line.keys.empty()) << "keys left over";
  }
};

TEST_F(GameLoopTest, QuitAtTheFirstChoiceAndTheSummary) {
  ctx->caller_total_money = 100000;
  Play("Q");
  EXPECT_EQ(Caller().Money, 25000);
  EXPECT_EQ(Computer().Money, 25000);
  EXPECT_EQ(Text().find("Vek"), Find(Text(), "Vek"));  // drawn names only
  EXPECT_EQ(Text().find(" got $"), npos);
  Forget();
  ShowSummary(*ctx);
  EXPECT_EQ(At(32, 5, 16), "[ Game Summary ]");
  EXPECT_EQ(At(38, 7, 10), "   Anna   ");
  EXPECT_EQ(At(53, 7, 10), "   Vek    ");
  EXPECT_EQ(At(20, 9, 12), "Total Wells:");
  EXPECT_EQ(At(16, 10, 16), "Producing Wells:");
  EXPECT_EQ(At(44, 9, 3), "  0");
  EXPECT_EQ(At(59, 11, 3), "  0");
  EXPECT_EQ(At(37, 12, 10), "   $25,000");
  EXPECT_EQ(At(52, 12, 10), "   $25,000");
  // The total is caller_total_money plus the money in hand: 100,000 + 25,000.
  EXPECT_EQ(At(32, 14, 15), "       $125,000");
  EXPECT_EQ(At(58, 14, 3), "N/A");
  EXPECT_EQ(At(12, 16, 56), PadCentre("The Winner of This Game Was Anna", 56, ' '));
  EXPECT_NE(Row(20).find("Presss a key to continue..."), npos);
  EXPECT_EQ(Attr(44, 9), 11 + 16 * 1);
  EXPECT_EQ(Attr(20, 9), 14 + 16 * 1);
  EXPECT_EQ(screen.At(9, 10).ch, 221);
  EXPECT_EQ(screen.At(71, 10).ch, 222);
}

// A concession at the first choice ends the game at once: the computer gets no move, no income is
// paid and the caller's money goes to 0.
TEST_F(GameLoopTest, PassWithoutMoneyConcedesOnce) {
  Play("P", [&] { Caller().Money = 2000; });
  const std::string text = Text();
  EXPECT_EQ(Count(text, "You must conceede the game!"), 1);
  EXPECT_EQ(text.find(" got $"), npos);
  EXPECT_EQ(text.find("Vek Bought"), npos);
  EXPECT_EQ(Caller().Money, 0);
  EXPECT_EQ(Computer().Money, 25000);
  EXPECT_EQ(Winner(state), kComputer);
}

// Here the purchase completes the caller's move, so the computer still plays and income is paid
// before the concession.
TEST_F(GameLoopTest, ConcessionAfterACompletedTurn) {
  Play("B2\r", [&] { Caller().Money = 4900; });
  const std::string text = Text();
  const size_t computer = Find(text, "Vek Bought");
  const size_t income = Find(text, "Anna got $0");
  const size_t concession = Find(text, "You must conceede the game!");
  ASSERT_NE(computer, npos);
  ASSERT_NE(income, npos);
  ASSERT_NE(concession, npos);
  EXPECT_LT(computer, income);
  EXPECT_LT(income, concession);
  EXPECT_EQ(Count(text, "You must conceede the game!"), 1);
  EXPECT_EQ(Caller().Money, 0);
}

// With 4000, no wells and no gushers the computer gives up during its move, and the game ends
// before the income step.
TEST_F(GameLoopTest, ComputerGivingUpPaysNoIncome) {
  Play("B2\r", [&] { Computer().Money = 4000; });
  const std::string text = Text();
  EXPECT_NE(text.find("YOU WIN!!!!"), npos);
  EXPECT_EQ(text.find(" got $"), npos);
  EXPECT_EQ(Computer().Money, 0);
  EXPECT_EQ(Winner(state), kCaller);
  ShowSummary(*ctx);
  EXPECT_NE(Row(16).find("The Winner of This Game Was Anna"), npos);
}

// The strike at depth 2 earns 1500 a turn. Money is set after it, so only lot 3 and the income
// count: 10000 - 4000 + 1500 = 7500. Q then ends the game on the next turn.
TEST_F(GameLoopTest, IncomeLines) {
  Play("B3\rQ", [&] {
    BuyLot(state, kCaller, 2);
    StartWell(state, kCaller, 5);
    StrikeOil(state, kCaller, 5, 2);
    Caller().Money = 10000;
  });
  const std::string text = Text();
  EXPECT_NE(text.find(PadRight("Anna got $1,500", 27, ' ') + "for producing wells onthis turn"),
            npos);
  EXPECT_NE(text.find(PadRight("Vek got $0", 27, ' ') + "for producing wells onthis turn"), npos);
  EXPECT_EQ(Caller().Money, 10000 - 4000 + 1500);
}

// Only site 5, on the caller's lot 2, is left open. The keys ask for one well, take the site
// offered and refuse to go deeper, so it is capped for 2000 + 500 in all. The computer still
// passes and the income lines still appear before the game ends.
TEST_F(GameLoopTest, GameEndsAfterTheLastSiteIsDrilled) {
  Play("D1\r\rN", [&] {
    BuyLot(state, kCaller, 2);
    StartWell(state, kCaller, 6);
    CapWell(state, kCaller);
    for (int lot = 1; lot <= kLotCount; ++lot)
      if (lot != 2) BuyLot(state, kComputer, lot);
    for (int site = 1; site <= kSiteCount; ++site)
      if (state.Site(site).Lot != 2) StartWell(state, kComputer, site);
    Caller().Money = 20000;
    Computer().Money = 20000;
  });
  const std::string text = Text();
  const size_t pass = Find(text, "Vek Passes...");  // nothing left to buy or drill
  ASSERT_NE(pass, npos);
  EXPECT_NE(Find(text, "Vek got $0", pass), npos);
  EXPECT_FALSE(AnyUndrilledSite(state));
  EXPECT_TRUE(state.GameOver);
  EXPECT_EQ(Caller().Money, 20000 - 2500);
}

TEST_F(GameLoopTest, TurnsRepeatUntilASideHoldsNothing) {
  // Keys that do not end a turn offer the same move again; the game ends at
  // the end of the first completed turn in which a side holds $0.
  Play("RDPB2\r", [&] {
    Computer().Money = 0;
    Computer().NumGushers = 1;  // so it passes instead of giving up
  });
  const std::string text = Text();
  EXPECT_EQ(Count(text, "Your Choice >> "), 4);
  EXPECT_NE(text.find("You cannot pass your turn"), npos);
  EXPECT_NE(text.find("Vek Passes..."), npos);
  EXPECT_NE(text.find("Vek got $0"), npos);
  EXPECT_FALSE(state.GameOver);
  EXPECT_EQ(state.Lot(2).Owner, kCaller);
}

TEST_F(GameLoopTest, NewGameDrawsTheOil) {
  random.Push({10, 99, 99});  // site 1: oil at depth 1
  Play("Q");
  EXPECT_TRUE(OilAt(state, 1, 1));
  EXPECT_FALSE(OilAt(state, 1, 2));
  EXPECT_FALSE(OilAt(state, 2, 1));
}

// ---------------------------------------------------------------------------
// Whole games of a random caller against the computer.

// Money each side should hold, from what the state and the messages show.
struct Ledger {
  int deeper[3] = {0, 0, 0};
  int64_t income[3] = {0, 0, 0};
  bool zeroed[3] = {false, false, false};
  size_t seen = 0;  // bytes of the line already read

  // Reads digits from `at`, skipping commas, up to the first other character: "1,500 for" builds
  // 1, 15, 150, 1500. No digits give 0.
  static int64_t Parse(const std::string& text, size_t at) {
    int64_t v = 0;
    for (; at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',');
         ++at)
      if (text[at] != ',') v = v * 10 + (text[at] - '0');
    return v;
  }

  void Read(const std::string& sent) {
    // `seen` counts raw bytes, escape sequences included, so the cut comes before StripAnsi. The
    // sent text may only grow during a game, as substr throws when `seen` lies past its end.
    const std::string text = test::StripAnsi(std::string_view(sent).substr(seen));
    seen = sent.size();
    deeper[kCaller] += Count(text, "You have just been charged$1000 to drill deeper");
    deeper[kComputer] += Count(text, "Vek was charged$1000 to drill deeper");
    for (int side : {kCaller, kComputer}) {
      const std::string key = side == kCaller ? "Anna got $" : "Vek got $";
      for (size_t p = text.find(key); p != npos; p = text.find(key, p + 1))
        income[side] += Parse(text, p + key.size());
    }
    if (text.find("You must conceede the game!") != npos) zeroed[kCaller] = true;
    if (text.find("Vek gives up!") != npos) zeroed[kComputer] = true;
  }

  int64_t Expected(const GameState& state, int side) const {
    return zeroed[side] ? 0 : Earned(state, side);
  }

  // What the side would hold had it not been set to zero.
  int64_t Earned(const GameState& state, int side) const {
    // Starts from the opening money and takes off lots, wells and caps. A strike's depth is found
    // by matching the site's income: 2000 means depth 3, which adds the 4000 bonus less the 1000
    // rig. This needs a different income for each depth, or one strike would count twice. Deeper
    // drilling and income come from the messages that Read has counted.
    const PlayerState& p = state.Player(side);
    int64_t money = kStartingMoney;
    for (int lot = 1; lot <= kLotCount; ++lot)
      if (state.Lot(lot).Owner == side) money -= state.Lot(lot).Price;
    money -= int64_t{kWellCost} * p.WellsDrilled + int64_t{kCapCost} * p.CappedWells;
    for (int site = 1; site <= kSiteCount; ++site) {
      const WellSite& s = state.Site(site);
      if (!s.Producing || state.Lot(s.Lot).Owner != side) continue;
      for (int depth = 1; depth <= kMaxDepth; ++depth)
        if (kDepthIncome[depth] == s.Income) money += kOilBonus[depth] - kOilRigCost;
    }
    return money - int64_t{kDeeperCost} * deeper[side] + income[side];
  }
};

// During a game counts never fall, drilled sites stay drilled and a sold lot keeps its owner. A
// failed ASSERT leaves only this function, so whoever calls it has to look at HasFailure.
void CheckOneWay(const GameState& before, const GameState& after) {
  for (int side : {kCaller, kComputer}) {
    const PlayerState& b = before.Player(side);
    const PlayerState& a = after.Player(side);
    ASSERT_GE(a.TotalWells, b.TotalWells);
    ASSERT_GE(a.WellsDrilled, b.WellsDrilled);
    ASSERT_GE(a.NumGushers, b.NumGushers);
    ASSERT_GE(a.CappedWells, b.CappedWells);
    ASSERT_GE(AvailableWells(after, side), 0);
  }
  for (int site = 1; site <= kSiteCount; ++site) {
    if (before.Site(site).Drilled) { ASSERT_TRUE(after.Site(site).Drilled); }
    if (before.Site(site).Producing) { ASSERT_TRUE(after.Site(site).Producing); }
  }
  for (int lot = 1; lot <= kLotCount; ++lot) {
    if (before.Lot(lot).Owner != 0) { ASSERT_EQ(after.Lot(lot).Owner, before.Lot(lot).Owner); }
    ASSERT_LE(after.Lot(lot).DrilledCount, after.Lot(lot).Size);
  }
}

// Plays the caller by recognising each prompt at its fixed place on the screen. Most answers make
// sense, but some are wrong on purpose, so that refused input is exercised as well.
class Bot {
 public:
  Bot(GameFixture& f, uint32_t seed) : f_(f), rng_(seed) {}

  bool quit = false;
  int key_waits = 0;

  std::string Next() {
    ++key_waits;
    // The widest prompt compared below, "Press Enter to Choose Well", takes 26 of these 27 cells;
    // a narrower cut would make its test fail.
    const std::string r18 = f_.At(3, 18, 27), r20 = f_.At(3, 20, 27), r21 = f_.At(3, 21, 27);
    for (int row = 1; row <= 23; ++row)
      if (f_.Row(row).find("]ontinue, [") != npos) return Pick({"C", "N", "S", "\r"});
    if (r20.starts_with("(Yes/No)")) return Chance(5) ? "x" : Pick({"Y", "N"});
    if (r21.starts_with("Press Enter to Choose Well")) {
      if (Chance(2000)) return Quit();
      return Chance(3) ? "\r" : Pick({"4", "6", "8", "2", "z"});
    }
    if (r21.starts_with("How many wells?")) return Pick({"1\r", "2\r", "1\r", "0\r", "3\r", "\r"});
    if (r21.starts_with("Which Property >> ")) {
      int lot = FirstOwnedWithWellsLeft();
      if (Chance(4) || lot == 0) lot = Uniform(18) - 1;  // -1..16, often wrong
      return std::to_string(lot) + "\r";
    }
    if (r18.starts_with("Buy Which Property >> ")) {
      if (Chance(10)) return "0\r";
      return std::to_string(Chance(4) ? Uniform(18) : CheapUnownedLot()) + "\r";
    }
    if (r21.starts_with("Your Choice >> ")) {
      if (Chance(2000)) return Quit();
      if (Chance(40)) return Pick({"R", "H", "I", "k"});
      const GameState& s = f_.state;
      // With wells left it drills at least five times in six. The list below gives B half the time
      // and P and D a quarter each, so D is also tried without wells.
      if (AvailableWells(s, kCaller) > 0 && !Chance(6)) return "D";
      return Pick({"B", "B", "P", "D"});
    }
    return "\r";
  }

 private:
  bool Chance(int one_in) { return Uniform(one_in) == 0; }
  // Taking the remainder of the raw generator gives the same keys with every standard library,
  // which std::uniform_int_distribution does not promise. n must be above 0, so the lot pickers
  // handle an empty list first.
  int Uniform(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::string Pick(std::initializer_list<const char*> keys) {
    return *(keys.begin() + Uniform(static_cast<int>(keys.size())));
  }
  std::string Quit() {
    quit = true;
    return "Q";
  }
  // Picks at random among the caller's lots that still have wells to drill, not the first one; 0
  // means there is none.
  int FirstOwnedWithWellsLeft() {
    std::vector<int> lots;
    for (int lot = 1; lot <= kLotCount; ++lot) {
      const PropertyLot& l = f_.state.Lot(lot);
      if (l.Owner == kCaller && l.DrilledCount < l.Size) lots.push_back(lot);
    }
    return lots.empty() ? 0 : lots[Uniform(static_cast<int>(lots.size()))];
  }
  int CheapUnownedLot() {
    std::vector<int> lots;
    for (int lot = 1; lot <= kLotCount; ++lot)
      if (f_.state.Lot(lot).Owner == 0 && f_.state.Lot(lot).Price <= f_.state.Player(kCaller).Money)
        lots.push_back(lot);
    return lots.empty() ? 0 : lots[Uniform(static_cast<int>(lots.size()))];
  }

  GameFixture& f_;
  std::mt19937 rng_;
};

TEST_F(GameLoopTest, SoakThousandGames) {
  const std::filesystem::path help =
      std::filesystem::path(__FILE__).parent_path() / "../../data/VEKOIL.HLP";
  ctx->help_file = help.string();
  ctx->error_file = (std::filesystem::temp_directory_path() / "vekoil_soak.err").string();
  // A file left by an earlier run would fail the final check that no game wrote an error dump.
  std::filesystem::remove(ctx->error_file);
  const DateTime start = clock.Now();
  std::map<std::string, int> ends;
  int64_t key_waits = 0;
  for (int n = 0; n < 1000; ++n) {
    // Game n seeds its own draws with 1000 + n and the bot with n, so the number in a failure
    // message gives both seeds.
    SeededRandom chance(static_cast<uint32_t>(1000 + n));
    GameContext context(*widgets, state, chance);
    context.game_number = n + 1;
    context.play_day = 1 + n % 28;
    context.computer_name = "VEK";
    context.caller_first_name = "ANNA";
    context.bbs_name = "Test BBS";
    context.help_file = ctx->help_file;
    context.error_file = ctx->error_file;
    context.show_high_scores = [] {};
    clock.Set(start);
    Forget();
    line.keys.clear();
    Bot bot(*this, static_cast<uint32_t>(n));
    Ledger ledger;
    GameState previous;
    bool have_previous = false;
    line.on_wait = [&]() -> std::string {
      // The messages come first, because the money already includes the charges and income they
      // announce.
      ledger.Read(line.sent);
      const bool on_field = Row(17).find("[ Messages ]") != npos;
      for (int side : {kCaller, kComputer}) {
        EXPECT_EQ(state.Player(side).Money, ledger.Expected(state, side))
            << "game " << n << " side " << side;
        if (on_field) {
          EXPECT_EQ(At(side == kCaller ? 58 : 69, 21, 10),
                    PadRight(WithCommas(state.Player(side).Money), 10, ' '))
              << "game " << n;
        }
      }
      if (have_previous) CheckOneWay(previous, state);
      previous = state;
      have_previous = true;
      // EXPECT does not stop the game, and an ASSERT in CheckOneWay only leaves that function.
      // This exception unwinds through PlayGame to the catch below, which ends the soak test.
      if (HasFailure()) throw std::runtime_error("soak check failed");
      return bot.Next();
    };
    // The new board has lost the last game's sales and wells, which CheckOneWay would reject, so
    // the comparison starts afresh here.
    context.on_field_drawn = [&] { previous = state; have_previous = true; };
    try {
      PlayGame(context);
    } catch (const ProgramEnd& end) {
      FAIL() << "game " << n << " ended the program with " << end.Code();
    } catch (const std::exception& e) {
      FAIL() << "game " << n << ": " << e.what();
    }
    // Money can still change after the last key, so the rest of the output is read before the
    // final comparison.
    ledger.Read(line.sent);
    for (int side : {kCaller, kComputer})
      ASSERT_EQ(state.Player(side).Money, ledger.Expected(state, side)) << "game " << n;
    key_waits += bot.key_waits;
    const PlayerState& caller = state.Player(kCaller);
    const PlayerState& computer = state.Player(kComputer);
    // The order of these cases matters: conceding sets the money to 0, so `zeroed` must be tested
    // before the $0 case. Earned then tells whether the caller was below zero first, which the
    // balance no longer shows.
    std::string end;
    if (bot.quit) {
      end = "caller quit";
    } else if (ledger.zeroed[kCaller]) {
      end = ledger.Earned(state, kCaller) < 0 ? "caller below zero, then conceded"
                                              : "caller conceded";
    } else if (ledger.zeroed[kComputer]) {
      end = "computer gave up";
    } else if (caller.Money < 0) {
      end = "caller below zero after drilling";
    } else if (!AnyUndrilledSite(state)) {
      end = "all 72 sites drilled";
    } else if (caller.Money <= 0 || computer.Money <= 0) {
      end = "a side at $0 or less after a turn";
    } else {
      end = "other";
    }
    ++ends[end];
    ++ends[Winner(state) == kCaller ? "  (won by the caller)" : "  (won by the computer)"];
    // Any key wait in here still goes to on_wait, so it has to run while this game's bot and
    // ledger exist.
    ShowSummary(context);
  }
  // The handler refers to locals of the last loop pass, which are gone by now.
  line.on_wait = nullptr;
  EXPECT_FALSE(std::filesystem::exists(ctx->error_file));
  EXPECT_EQ(ends.count("other"), 0u);
  std::printf("Soak: 1000 games, %lld key waits; end conditions:\n",
              static_cast<long long>(key_waits));
  for (const auto& [name, count] : ends) std::printf("  %-36s %d\n", name.c_str(), count);
}

}  // namespace
}  // namespace vek
