/*
 * Plays the caller's turn from scripted keystrokes and checks three things: the captured text, the
 * cells on the screen, and the game state with its money and flags. A test sets up lots and wells
 * straight on the state and hands a key string to Move, which runs one CallerMove. Setup purchases
 * take money too, so tests either read Money after them or overwrite it last. TurnDone tells
 * whether the turn is used up and GameOver whether play stops; both are checked because a
 * concession sets GameOver and leaves TurnDone false.
 */
#include "game/caller_turn.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/game_fixture.h"

namespace vek {
namespace {

using test::GameFixture;

int Count(const std::string& text, std::string_view what) {
  int n = 0;
  // The search moves on by one character, not by the length of the match, so overlapping matches
  // are counted too.
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class CallerTurnTest : public ::testing::Test, public GameFixture {
 protected:
  CallerTurnTest() {
    GetGame().screen.DrawField();
    GetGame().screen.ShowStats();
  }
  PlayerState& Caller() { return state.Player(kCaller); }
  // The string has to hold exactly the keys that one CallerMove reads. With too few the fixture
  // throws OutOfKeys; a key left over would be read by the next Move, so it counts as a failure
  // here.
  void Move(std::string_view keys) {
    Keys(keys);
    CallerMove(GetGame());
    EXPECT_TRUE(line.keys.empty()) << "keys left over";
  }
};

TEST_F(CallerTurnTest, ChoiceLine) {
  Keys("x");  // not a command: ignored
  // With no command in the queue the call can end only by the exception, which leaves the screen
  // as it stands at the prompt for the checks below.
  EXPECT_THROW(CallerMove(GetGame()), test::OutOfKeys);
  EXPECT_EQ(At(3, 18, 24), "[D]rill, [B]uy Property,");
  EXPECT_EQ(At(3, 19, 19), "or [P]ass your turn");
  EXPECT_EQ(At(3, 21, 15), "Your Choice >> ");
  // An attribute is the foreground plus 16 times the background, so 14 + 16 * 4 = 78 is yellow on
  // red.
  EXPECT_EQ(Attr(4, 18), 14 + 16 * 4);
  EXPECT_EQ(Attr(3, 18), 12 + 16 * 4);
  EXPECT_EQ(Attr(6, 18), 15 + 16 * 4);
  EXPECT_EQ(Attr(3, 21), 14 + 16 * 4);
  // The prompt starts in column 3 and is 15 characters long, so the cursor waits in column 3 + 15
  // = 18.
  EXPECT_EQ(screen.WhereX(), 18);
  EXPECT_EQ(screen.WhereY(), 21);
  Move("R");
  EXPECT_FALSE(state.TurnDone);
  EXPECT_NE(Text().find("Your Choice >> Redraw"), std::string::npos);
  Move("H");
  EXPECT_EQ(high_score_calls, 1);
  EXPECT_FALSE(state.TurnDone);
  EXPECT_EQ(At(31, 1, 18), "[ Drilling Field ]");  // redrawn
  Move("q");
  EXPECT_TRUE(state.TurnDone);
  EXPECT_TRUE(state.GameOver);
}

TEST_F(CallerTurnTest, InstructionsPageTheHelpFile) {
  ctx->help_file =
      (std::filesystem::path(__FILE__).parent_path() / "../../data/VEKOIL.HLP").string();
  Move("ICC");
  const std::string text = Text();
  EXPECT_NE(text.find("Instructions"), std::string::npos);
  EXPECT_NE(text.find("VEK OIL  -  How to Play"), std::string::npos);
  EXPECT_NE(text.find("Good luck, boss!"), std::string::npos);
  EXPECT_EQ(Count(text, "]ontinue, ["), 2);
  EXPECT_FALSE(state.TurnDone);
  EXPECT_EQ(At(31, 1, 18), "[ Drilling Field ]");
}

TEST_F(CallerTurnTest, DrillWithoutLots) {
  Move("D");
  const std::string text = Text();
  EXPECT_NE(text.find("You don't have any wells"), std::string::npos);
  EXPECT_NE(text.find("to drill!!!  You need to"), std::string::npos);
  EXPECT_NE(text.find("buy some property first."), std::string::npos);
  EXPECT_EQ(Bells(), 1);
  EXPECT_FALSE(state.TurnDone);
  EXPECT_EQ(Caller().Money, 25000);
}

TEST_F(CallerTurnTest, WellCountRefusals) {
  BuyLot(state, kCaller, 2);
  StartWell(state, kCaller, 5);
  CapWell(state, kCaller);
  const int32_t money = Caller().Money;
  // One of lot 2's two sites is already drilled, so 3 is out of range, 2 is more than the one well
  // left, and -1 is out of range again. The -1 has no Enter of its own; the final 0 and Enter
  // answer the fourth prompt and leave the drill free of charge.
  Move("D3\r2\r-10\r");
  const std::string text = Text();
  EXPECT_EQ(Count(text, "You must drill either   "), 2);  // 3 and -1
  EXPECT_NE(text.find("You only have 1"), std::string::npos);
  EXPECT_NE(text.find("wells available to drill!.."), std::string::npos);
  EXPECT_EQ(Count(text, "How many wells? (1-2)>>"), 4);
  EXPECT_EQ(Bells(), 3);
  EXPECT_FALSE(state.TurnDone);
  EXPECT_EQ(Caller().Money, money);
}

TEST_F(CallerTurnTest, OneLotGoesStraightToThePicker) {
  BuyLot(state, kCaller, 2);
  // 1 and Enter give the number of wells, the second Enter takes the site under the cursor, and N
  // declines to go deeper. No lot number is typed, since just one lot can be drilled.
  Move("D1\r\rN");
  const std::string text = Text();
  EXPECT_EQ(text.find("Which Property"), std::string::npos);
  EXPECT_NE(text.find("Drilling this well cost"), std::string::npos);
  EXPECT_NE(text.find("you $2000"), std::string::npos);
  EXPECT_NE(text.find("$500 to cap this well"), std::string::npos);
  EXPECT_NE(text.find("next well will be betta!!"), std::string::npos);
  EXPECT_TRUE(state.Site(5).Drilled);
  // Lot 2 took 2000 of the opening 25000; the dry well then costs 2000 to drill and 500 to cap.
  EXPECT_EQ(Caller().Money, 23000 - 2500);
  EXPECT_TRUE(state.TurnDone);
  EXPECT_FALSE(state.GameOver);
  EXPECT_EQ(screen.At(22, 3).ch, 254);
  EXPECT_EQ(screen.At(22, 3).attr, 0 + 16 * 2);
  EXPECT_EQ(At(58, 21, 10), "20,500    ");
}

TEST_F(CallerTurnTest, LotQuestionRefusals) {
  BuyLot(state, kCaller, 2);
  StartWell(state, kCaller, 5);
  StartWell(state, kCaller, 6);
  BuyLot(state, kCaller, 6);
  BuyLot(state, kCaller, 7);
  BuyLot(state, kComputer, 8);
  // Lot 9 is nobody's and lot 8 is the computer's, and both get the same refusal. Lot 2 is owned
  // but fully drilled. Lot 6 is accepted, and the bare Enter takes its first site, 20.
  Move("D1\r9\r8\r2\r6\r\rN");
  const std::string text = Text();
  EXPECT_EQ(Count(text, "You don't own that"), 2);
  EXPECT_EQ(Count(text, "property!!  Try again.."), 2);
  EXPECT_NE(text.find("That property has no wells"), std::string::npos);
  EXPECT_NE(text.find("left to drill!!  Try again."), std::string::npos);
  EXPECT_EQ(Bells(), 3);
  EXPECT_TRUE(state.Site(20).Drilled);
  EXPECT_TRUE(state.TurnDone);
}

TEST_F(CallerTurnTest, DrilledSiteIsRefusedAndTheLotAskedAgain) {
  BuyLot(state, kCaller, 2);
  BuyLot(state, kCaller, 6);
  StartWell(state, kCaller, 5);
  CapWell(state, kCaller);
  // Lot 2 starts on site 6; "4" moves to drilled site 5.
  Move("D1\r2\r4\r2\r\rN");
  const std::string text = Text();
  const size_t refusal = text.find("You already drilled");
  ASSERT_NE(refusal, std::string::npos);
  EXPECT_NE(text.find("that well!!  Try again.."), std::string::npos);
  // The search starts at the refusal because the same prompt was already shown before it and would
  // otherwise match.
  EXPECT_NE(text.find("Which Property >> ", refusal), std::string::npos);
  EXPECT_TRUE(state.Site(6).Drilled);
  EXPECT_EQ(screen.At(22, 3).attr, 0 + 16 * 2);  // site 5 back black on green
  EXPECT_TRUE(state.TurnDone);
}

TEST_F(CallerTurnTest, ZeroAtTheLotQuestionLeavesTheDrill) {
  BuyLot(state, kCaller, 2);
  BuyLot(state, kCaller, 6);
  const int32_t money = Caller().Money;
  Move("D1\r0\r");
  EXPECT_FALSE(state.TurnDone);  // no well yet: the turn goes on
  EXPECT_EQ(Caller().Money, money);
  EXPECT_EQ(Caller().WellsDrilled, 0);

  // The first well goes on lot 6 and stays dry; the 0 then answers the lot question of the second
  // well. Leaving at that point still ends the turn, because a well has been drilled.
  Move("D2\r6\r\rN0\r");
  EXPECT_TRUE(state.TurnDone);  // one well drilled: the turn is done
  EXPECT_EQ(Caller().WellsDrilled, 1);
  EXPECT_EQ(Caller().Money, money - 2500);
}

TEST_F(CallerTurnTest, DryWellCosts) {
  struct Case {
    const char* answers;
    int32_t cost;
  };
  // A dry well costs 2000 to drill, 1000 for each step deeper and 500 to cap: YY is 2000 + 1000 +
  // 1000 + 500 = 4500. After the second Y there is no third question, so two answers are the
  // longest run.
  for (const Case& c : {Case{"YY", 4500}, Case{"N", 2500}, Case{"YN", 3500}}) {
    NewBoard();
    BuyLot(state, kCaller, 2);
    const int32_t money = Caller().Money;
    Forget();
    Move(std::string("D1\r\r") + c.answers);
    EXPECT_EQ(money - Caller().Money, c.cost) << c.answers;
    EXPECT_EQ(Caller().CappedWells, 1) << c.answers;
    EXPECT_EQ(Caller().NumGushers, 0);
    EXPECT_EQ(Count(Text(), "Do youz wanna drill deeper?"), static_cast<int>(std::string(c.answers).size()));
  }
  EXPECT_NE(Text().find("Geez Boss, we hit Steam!!"), std::string::npos);
}

TEST_F(CallerTurnTest, StrikeAtDepthTwo) {
  BuyLot(state, kCaller, 2);
  state.Site(5).Oil[2] = true;
  state.Site(5).Oil[3] = true;  // only the shallowest counts
  random.Push({0});             // the obstacle: Water
  // The x is no answer to the question about drilling deeper and is skipped; the Y then reaches
  // the oil at depth two.
  Move("D1\r\rxY");
  const std::string text = Text();
  EXPECT_NE(text.find("Geez Boss, we hit Water!!"), std::string::npos);
  EXPECT_NE(text.find("$1000 to drill deeper"), std::string::npos);
  EXPECT_NE(text.find("$1000 for an oil rig"), std::string::npos);
  EXPECT_NE(text.find("You just got a bonus of"), std::string::npos);
  EXPECT_NE(text.find("$2500 for this gusher!!"), std::string::npos);
  EXPECT_EQ(text.find("to cap this well"), std::string::npos);
  // Drilling, one step deeper and the rig are paid before the bonus of 2500 comes in. A gusher is
  // not capped, so the 500 is missing from the sum.
  EXPECT_EQ(Caller().Money, 23000 - 2000 - 1000 - 1000 + 2500);
  EXPECT_EQ(Caller().NumGushers, 1);
  EXPECT_EQ(state.Site(5).Income, 1500);
  EXPECT_EQ(screen.At(22, 3).ch, 146);
  EXPECT_EQ(At(58, 19, 10), "1         ");
}

TEST_F(CallerTurnTest, MoneyBelowZeroDoesNotStopTheSecondWell) {
  BuyLot(state, kCaller, 2);
  Caller().Money = 2500;
  // The first well goes to full depth and takes 4500, leaving -2000. The second is still drilled
  // and takes 2500 more, giving -4500; the debt ends the game only after both wells.
  Move("D2\r\rYY\rN");
  EXPECT_EQ(Caller().WellsDrilled, 2);
  EXPECT_EQ(Caller().Money, 2500 - 4500 - 2500);
  EXPECT_TRUE(state.GameOver);
  EXPECT_TRUE(state.TurnDone);
  EXPECT_EQ(At(58, 21, 10), "-4,500    ");
}

TEST_F(CallerTurnTest, QuitInThePicker) {
  BuyLot(state, kCaller, 2);
  const int32_t money = Caller().Money;
  // Q sets GameOver but does not break off the loop over the two wells, so the string must also
  // hold the Enter and N of the second. Only that well is drilled and paid for.
  Move("D2\rq\rN");  // Q on the first well; the second is still chosen
  EXPECT_TRUE(state.GameOver);
  EXPECT_TRUE(state.TurnDone);
  EXPECT_EQ(Caller().WellsDrilled, 1);
  EXPECT_EQ(Caller().Money, money - 2500);
}

TEST_F(CallerTurnTest, BuyRefusals) {
  struct Case {
    int32_t money;
    int wells_owned;  // lot 15 plus this many more sites of lot 2, none drilled
    bool all_sold;
    const char* message;
  };
  // The first amount is one dollar short of the cheapest lot, 2000.
  for (const Case& c : {Case{1999, 0, false, "You don't have enough cash"},
                        Case{9000, 10, false, "You can't buy any more"},
                        Case{9000, 0, true, "There is no more property "}}) {
    NewBoard();
    // Lots 15 and 2 together give ten undrilled wells, the number at which buying is refused;
    // BuyAllowedWithNineWells covers one fewer.
    if (c.wells_owned == 10) {
      BuyLot(state, kCaller, 15);
      BuyLot(state, kCaller, 2);
    }
    if (c.all_sold)
      for (int lot = 1; lot <= kLotCount; ++lot) BuyLot(state, kComputer, lot);
    // Set after the purchases above, which change the caller's money themselves.
    Caller().Money = c.money;
    Forget();
    Move("B");
    EXPECT_NE(Text().find(c.message), std::string::npos) << c.message;
    // The refusal has to come before the price tags are drawn, or they would stay on the field
    // with no purchase to hide them.
    EXPECT_EQ(Text().find(" $2,000 "), std::string::npos) << "price tags shown";
    EXPECT_EQ(Bells(), 1);
    EXPECT_FALSE(state.TurnDone);
    EXPECT_EQ(Caller().Money, c.money);
  }
}

TEST_F(CallerTurnTest, BuyAllowedWithNineWells) {
  BuyLot(state, kCaller, 15);
  BuyLot(state, kCaller, 2);
  // Drilling one of the ten sites brings the wells left to nine, just under the limit.
  StartWell(state, kCaller, 59);
  ASSERT_EQ(AvailableWells(state, kCaller), 9);
  Move("B3\r");
  EXPECT_EQ(state.Lot(3).Owner, kCaller);
  EXPECT_TRUE(state.TurnDone);
  EXPECT_NE(Text().find("You Bought Property 3"), std::string::npos);
  // The figure counts wells still to drill, not wells owned: 9 left plus the 4 of lot 3 make 13.
  EXPECT_EQ(At(58, 20, 10), "13        ");
}

TEST_F(CallerTurnTest, BuyWithExactlyTheCash) {
  Caller().Money = 2000;
  Move("B2\r");
  EXPECT_EQ(Caller().Money, 0);
  EXPECT_EQ(state.Lot(2).Owner, kCaller);
  EXPECT_TRUE(state.TurnDone);
  // Background 7 in this cell is the price tag of lot 15, so any other background means the tags
  // are gone.
  EXPECT_NE(Attr(50, 15) >> 4, 7);  // tags hidden again
}

TEST_F(CallerTurnTest, BuyJudgesTheLot) {
  BuyLot(state, kCaller, 1);
  BuyLot(state, kComputer, 3);
  Caller().Money = 5000;
  // Lot 1 is the caller's own, 3 is the computer's and 15 costs 8000 against 5000 in cash; these
  // three ring the bell and ask again. 17 and -2 are no lots and are read again in place, and 0
  // leaves without a purchase.
  Move("B1\r3\r15\r17\r-2\r0\r");
  const std::string text = Text();
  EXPECT_NE(text.find(" $8,000 "), std::string::npos);
  EXPECT_NE(text.find("You already own that"), std::string::npos);
  EXPECT_NE(text.find("VEK already owns that"), std::string::npos);
  EXPECT_EQ(Count(text, "Property!!!  Try again."), 2);
  EXPECT_NE(text.find("You don't have enough money"), std::string::npos);
  EXPECT_NE(text.find("for that one!!!  Try again."), std::string::npos);
  EXPECT_EQ(Count(text, "Buy Which Property >> "), 4);  // 17 and -2 are read again silently
  EXPECT_EQ(Bells(), 3);
  EXPECT_FALSE(state.TurnDone);
  EXPECT_EQ(Caller().Money, 5000);
  EXPECT_NE(Attr(50, 15) >> 4, 7);
}

TEST_F(CallerTurnTest, PassRules) {
  struct Case {
    int32_t money;
    int gushers;
    bool wells_to_drill;
    bool lots_for_sale;
    bool passes;
    bool concedes;
  };
  // The rows stand in pairs around a limit. With a gusher, 4999 may pass and 5000 may not. With no
  // gusher and no well to drill, 2999 concedes while 3000 is told to play on. With no lots for
  // sale, passing depends on whether a well is left to drill.
  for (const Case& c : {Case{4999, 1, true, true, true, false},
                        Case{5000, 1, true, true, false, false},
                        Case{2999, 0, false, true, false, true},
                        Case{3000, 0, false, true, false, false},
                        Case{6000, 0, false, false, true, false},
                        Case{6000, 0, true, false, false, false}}) {
    NewBoard();
    if (!c.lots_for_sale)
      for (int lot = 1; lot <= kLotCount; ++lot) BuyLot(state, lot == 2 ? kCaller : kComputer, lot);
    // When no lots are for sale the loop above has already given lot 2 to the caller, so it is
    // bought here only in the other case. Both of its sites are then used up.
    if (!c.wells_to_drill) {
      if (c.lots_for_sale) BuyLot(state, kCaller, 2);
      StartWell(state, kCaller, 5);
      StartWell(state, kCaller, 6);
    } else if (c.lots_for_sale) {
      BuyLot(state, kCaller, 2);
    }
    Caller().Money = c.money;
    Caller().NumGushers = static_cast<uint8_t>(c.gushers);
    Forget();
    Move("P");
    const std::string what = std::to_string(c.money) + " " + std::to_string(c.gushers);
    EXPECT_EQ(state.TurnDone, c.passes) << what;
    EXPECT_EQ(state.GameOver, c.concedes) << what;
    EXPECT_EQ(Text().find("You cannot pass your turn") != std::string::npos,
              !c.passes && !c.concedes)
        << what;
    // The capital P tells the two texts apart: the refusal says "pass", and the choice line has
    // "[P]ass" with a bracket in between.
    EXPECT_EQ(Text().find("Pass") != std::string::npos, c.passes) << what;
  }
}

TEST_F(CallerTurnTest, Concession) {
  Caller().Money = 2000;
  Move("P");
  const std::string text = Text();
  EXPECT_NE(text.find("You cannot afford to drill"), std::string::npos);
  EXPECT_NE(text.find("any wells, and you have no"), std::string::npos);
  EXPECT_NE(text.find("producing wells for support"), std::string::npos);
  EXPECT_NE(text.find("You must conceede the game!"), std::string::npos);
  EXPECT_EQ(Bells(), 2);
  EXPECT_EQ(Caller().Money, 0);
  EXPECT_TRUE(state.GameOver);
  // A concession ends the game, not the turn.
  EXPECT_FALSE(state.TurnDone);
  EXPECT_TRUE(GetGame().conceded);
}

TEST_F(CallerTurnTest, QuietSwitchSilencesTheBell) {
  // The same key rings the bell once in DrillWithoutLots, so the zero below comes from the switch.
  widgets->SetQuiet(true);
  Move("D");
  EXPECT_EQ(Bells(), 0);
}

}  // namespace
}  // namespace vek
