// What league mail needs from the league utility: the configured addresses,
// names and directories, and the utility's log and child-output window.
// The utility fills one MailContext after reading VOIBBS.CFG and passes it
// to every transport operation.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"

namespace vek {

// One archive of INZIP once unpacked into a folder of its own, before any
// of its files reaches INFILES.
struct UnpackedArchive {
  std::string name;                // the archive's name in INZIP
  std::string sender;              // the address whose mail brought it; "" when unknown
  std::string dir;                 // the folder holding its files, ending with "/"
  std::vector<std::string> files;  // the plain files unpacked, by name
};

// What may go from an unpacked archive into INFILES: the files to install,
// or the reason the whole archive is refused (and set aside).
struct UnpackReview {
  std::vector<std::string> install;
  std::string refusal;
};

struct MailContext {
  // ---- Configured values (VOIBBS.CFG), taken as they stand -----------------
  std::string own_address;  // line 1, zone:net/node
  std::string hub_address;  // line 2; equal to line 1 on the host
  std::string door_name;    // line 3, "Vek Oil"
  // Directories, each ending with "/". The netmail and inbound directories
  // are used as they stand; INFILES, OUTFILES, OUTZIP and INZIP are relative
  // to the program directory (an absolute one is taken as it stands).
  std::string netmail_dir;              // line 4
  std::string inbound_dir;              // line 5
  std::string infiles;                  // line 6
  std::string outfiles;                 // line 7
  std::string outzip;                   // line 8
  std::string inzip;                    // line 9
  std::string program_dir;              // the current directory at start-up
  std::string log_name = "VOIBBS.LOG";  // the file `log` writes to

  // ---- The utility's services ------------------------------------------------
  // Appends one line to the league log. When `fatal`, the utility also logs
  // "Aborting Program....." and ends the run with exit code 2 (it throws
  // vek::ProgramEnd and never returns).
  std::function<void(const std::string& message, bool fatal)> log;
  // A line that explains the fatal error logged after it (where a packer
  // was looked for): logged, and where no one watches the screen also given
  // where a scheduler sees it. Unset: logged as `log` logs.
  std::function<void(const std::string& message)> explain;
  // Console text for the child-output window, as DOS console output: the
  // transport's own lines end with CR LF, BEL rings; the packers' output
  // arrives here as they write it.
  std::function<void(std::string_view text)> show;
  // Clears the child-output window.
  std::function<void()> clear_window;
  // The time written into message headers.
  Clock* clock = &SystemClock();
  // Looks at each unpacked archive before its files go to INFILES (the
  // host's rules for what a node may send); without one, every file goes.
  std::function<UnpackReview(const UnpackedArchive&)> review_unpacked;
  // Whether an archive file (a path in the inbound directory) is by its
  // contents the named sender's (the host's bindings of BBS numbers): used
  // to tell apart two files of one name from senders without a key.
  std::function<bool(const std::string& archive_path, const std::string& sender)>
      archive_is_senders;
  // Told of each league message taken (its attachment copied into INZIP),
  // before the message is deleted: the night's record of what came.
  std::function<void(const std::string& message_path, const std::string& archive,
                     const std::string& sender)>
      on_taken;

  // The host is the BBS whose own address equals its hub's (exactly).
  bool IsHost() const { return own_address == hub_address; }
};

}  // namespace vek
