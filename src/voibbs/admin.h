// The administration screens: the main screen, the pull-down menu and its
// actions on the league's BBS list (add, edit, delete, print), the reset of
// the league score file and the About box.
#pragma once

#include <string>
#include <vector>

#include "league/league_files.h"
#include "voibbs/league_utility.h"

namespace vek {

// Draws the main screen and keeps it for putting back after every action.
void DrawMainScreen(LeagueUtility& utility);

// The menu loop, until Esc.
void AdminMenu(LeagueUtility& utility);

void AddBbs(LeagueUtility& utility);
void EditBbs(LeagueUtility& utility);
void DeleteBbs(LeagueUtility& utility);
void PrintBbsList(LeagueUtility& utility);
void ResetLeague(LeagueUtility& utility);
void ShowAbout(LeagueUtility& utility);

// The printed BBS list for `list` (record 0, the header, is skipped): pages
// of at most seven BBSs under a three-line header, CR LF line ends, a form
// feed after every page. BBSs whose name has three characters or fewer are
// left out.
std::string BbsListing(const std::vector<BbsListEntry>& list, const std::string& date);

// The time of day as the menu shows it: "1:05 p.m.", "12:00 a.m.".
std::string MenuTimeText(const DateTime& now);

}  // namespace vek
