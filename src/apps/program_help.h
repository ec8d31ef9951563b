// --help and --version of every program: answered before anything else
// runs, on standard output, with exit code 0; no file is read or written and
// no log line made. The texts sum up the manual pages (man/).
#pragma once

#include <cstdio>
#include <string_view>

#include "apps/version.h"

namespace vek {

// True when an argument is exactly --help or --version (the first of them
// answers): its text is written and the program exits 0.
inline bool AnswerHelpOrVersion(int argc, char** argv, std::string_view program,
                                std::string_view usage) {
  // The scan starts at 1 because argv[0] is the program's own name; with no arguments the loop
  // never runs. Every position is looked at, so "PKUNZIP -o A.ZIP DIR --help" gets the help text
  // although its argument count would otherwise be refused.
  for (int i = 1; i < argc; ++i) {
    // The view makes the comparisons below compare characters; on the bare char pointers, == would
    // compare addresses.
    const std::string_view arg = argv[i];
    // Whole argument and letter case must match: "--HELP", "-h" or "--help=x" is passed over and
    // left to the program's own argument check. PKZIP, given "--HELP" alone, finds argc 2 instead
    // of 3 and ends with its usage line and code 16.
    if (arg != "--help" && arg != "--version") continue;
    // Just two values get this far, so the else branch stands for --version. With "--version
    // --help" the version is printed and the second word is never reached.
    if (arg == "--help") {
      // Written by length and not as a printf format, so a percent sign added to a help text would
      // come out as it stands. The text brings its own final newline.
      std::fwrite(usage.data(), 1, usage.size(), stdout);
    } else {
      // A string_view need not end in a null, so the length goes in as the precision; "%.*s" takes
      // that as an int, hence the cast from size_t. For "PKZIP" the precision is 5.
      std::printf("%.*s (Vek Oil) %s\n", static_cast<int>(program.size()), program.data(),
                  kProgramVersion);
    }
    // Standard output is usually held back in a buffer when it is a pipe or a file; the flush
    // hands the text over before the caller goes on.
    std::fflush(stdout);
    // This only reports that an answer was given; ending the program is left to main, which has to
    // return 0 at once. The setup program calls this before it installs its signal handling or
    // creates its terminal host, so a help request touches neither.
    return true;
  }
  // Nothing has been printed on this path and argv is unchanged, so the caller parses its
  // arguments as usual.
  return false;
}

// In these raw strings line breaks, quotes and backslashes are literal, and the text ends at the
// first closing parenthesis directly followed by a double quote, so that pair must not occur
// inside. The text opens right after the parenthesis to avoid a blank first line. The device rule
// counts from zero: COM2 without its variable is /dev/ttyS1.
inline constexpr std::string_view kVekoilHelp = R"(Usage: VEKOIL CONFIG-FILE [/L] [IRQ] [--stdio [--telnet]] [--utf8|--cp437]
       VEKOIL --watch [NODE]
       VEKOIL --help | --version
The Vek Oil door, started by the BBS for a caller in the door's data directory.

  CONFIG-FILE  the door's configuration, VEKOIL.CFG (written by setup)
  /L           a local logon on the sysop's terminal; the caller's name is asked
  IRQ          a nonstandard IRQ number (accepted, unused on Linux)
  --stdio      the caller's line is standard input and output
  --telnet     with --stdio: the line carries the raw telnet stream
  --utf8       the caller's terminal speaks UTF-8 (also VEKOIL_UTF8=1)
  --cp437      it speaks code page 437 (also VEKOIL_UTF8=0); without either,
               the door asks each caller's terminal which it speaks
  --watch      in the door's data directory: list the running nodes; with NODE,
               watch that node's screen and type its sysop keys (Ctrl-] detaches)
  --help       this text and exit;  --version  the version and exit

Files read: CONFIG-FILE; the drop file of the BBS type (line 1) in the
directory of line 2; VEKOIL.HLP, VOIBBS.DAT (league standings).
Files read and written in the current directory: OILUSER.DAT (players),
HISCORE.DAT (high scores), the activity log VEKOIL.<node>; the bulletins and
the comments file named in CONFIG-FILE.

Environment: VEKOIL_COM<n> the device of COM<n> (else /dev/ttyS<n-1>);
VEKOIL_UTF8=1 as --utf8, VEKOIL_UTF8=0 as --cp437; COMSPEC (else SHELL,
else /bin/sh) the sysop's shell for Alt+D.

Exit codes: 0 the session ended (a start-up failure included: its message is
shown); 2 a fatal error box (its message repeated on standard error);
another number: a run-time error, reported on the terminal (on standard
error with --stdio).
)";

// Commands, file names and exit codes are plain text here, not derived from the code that handles
// them, so a change there needs the same change by hand.
inline constexpr std::string_view kVoibbsHelp = R"(Usage: VOIBBS [reset | daily | incoming | dailyhost | check | standings]
       VOIBBS web DIR
       VOIBBS routes | tonight | status
       VOIBBS --help | --version
The Vek Oil InterBBS league utility, run in its program directory (the one
holding VOIBBS.CFG). Commands in any letter case:

  (none)     the menu: add, edit, delete and print the league's BBSs, RESET
  reset      write an empty league score file VOIBBS.DAT
  daily      the nightly job of a node (and of the host before dailyhost):
             OIL-<n>.DAT from HISCORE.DAT, packed and sent to the hub
  incoming   a node takes the host's mail and its VOIBBS.DAT
  dailyhost  the host takes the nodes' files, ranks them into VOIBBS.DAT and
             sends it to every downlink of ROUTE.CFG
  check      VOIBBS check: report what would stop or spoil a night
  web DIR    the league's standings as a web page: DIR/index.html and
             DIR/league.json (read-only but for those two)
  standings  the league's standings as plain text on standard output
  routes     this BBS's address and its hub's, the host's downlinks (own,
             hub, downlink ADDRESS crash|hold ARCHIVE), one a line
  tonight    per sender waited for tonight (the hub, or each downlink):
             taken, come or missing, from the night's record VOIBBS.NIT
  status     the league's health: on the host each BBS's bound address, its
             last daily file and the nights in a row it sent none; on a
             node the hub's last league file and the nights since
  --help     this text and exit;  --version  the version and exit

Files: VOIBBS.CFG (read), MASTIBBS.DAT (the league's BBSs; made when
missing), VOIBBS.DAT, ROUTE.CFG (the host), VOIBBS.LOG (appended), the
door's HISCORE.DAT; INFILES, OUTFILES, OUTZIP and INZIP in the program
directory; netmail messages and archives in the directories of lines 4
and 5. PKZIP and PKUNZIP are looked for in the program directory, then in
lib/vekoil/ beside the installed bin/, then on PATH; a PKZIP.BAT is run by $COMSPEC /C when COMSPEC is set, else /bin/sh.

Exit codes: 0 done; 1 an unknown command (the usage text), a check with a
line not OK, tonight with mail missing, routes or status that cannot read
the league's files, or web or standings without a whole file they need; 2 a
fatal error (logged; also daily for a BBS not in MASTIBBS.DAT, and tonight
when the league's files cannot be read); another
number: a run-time error (its lines logged). Without a terminal, fatal and
run-time error lines also go to standard error.
)";

// The "another number" of the exit codes includes 203, when memory runs out, and 216, for any
// other standard exception that reaches main.
inline constexpr std::string_view kSetupHelp = R"(Usage: vekoil-setup
       vekoil-setup --help | --version
The Vek Oil setup program (the build's setup): run it in a terminal in the
door's data directory. It takes no other arguments and works in the current directory.

The game form writes VEKOIL.CFG (read first when present); for a BBS in a
league the league form writes VOIBBS.CFG and makes the directories INFILES,
OUTFILES, OUTZIP and INZIP, with an empty VOIBBS.DAT unless there is one;
VEKOIL.HLP is copied in once a file is written. F10 saves, Esc leaves
without writing.
Without a terminal it writes nothing and prints its closing text.

  --help     this text and exit;  --version  the version and exit

Exit codes: 0 done; another number: a run-time error (the line
"Runtime error <n> at <where>" names it, the next line the file and line),
after which nothing is written.
)";

// Codes 12, 16 and 127 repeat constants in PKZIP's main and must change with them. Files are
// matched before zip is looked for, so a pattern without matches gives 12 even where zip is not
// installed.
inline constexpr std::string_view kPkzipHelp = R"(Usage: PKZIP ARCHIVE PATTERN
       PKZIP --help | --version
Packs the files matching the DOS pattern PATTERN (letter case ignored,
"*.*" every file) into ARCHIVE with Info-ZIP's zip, storing names only.

Files: reads the matching files, writes ARCHIVE. Runs zip found on PATH.

Exit codes: 0 done; 12 no file matches; 16 wrong arguments; 127 zip not
installed; otherwise zip's own code.
)";

// Codes 3, 9, 10 and 127 repeat constants in PKUNZIP's main. The checks run in the order
// arguments, directory, unzip: a missing DIRECTORY gives 9 whether or not unzip is installed.
inline constexpr std::string_view kPkunzipHelp = R"(Usage: PKUNZIP -o ARCHIVE DIRECTORY
       PKUNZIP --help | --version
Unpacks ARCHIVE's files into DIRECTORY with Info-ZIP's unzip, replacing
files of the same name and keeping no folders. An archive naming a file
outside DIRECTORY is refused whole; only plain files are moved in.

Files: reads ARCHIVE, writes DIRECTORY/<each name>. Runs unzip found on PATH.

Exit codes: 0 done; 3 an unsafe or unwritable file (nothing unpacked); 9
DIRECTORY missing or unusable; 10 wrong arguments; 127 unzip not installed;
otherwise unzip's own code.
)";

}  // namespace vek
