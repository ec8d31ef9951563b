// VEKOIL --watch: the sysop's side of the seats of the door directory it
// runs in. Without a node it lists the running nodes; with one it attaches
// the terminal it runs in to that node's seat (asking before it takes a
// seat another terminal holds) until the detach key, Ctrl-], or the end of
// the session.
#pragma once

#include <string>
#include <vector>

namespace vek {

// The detach key: Ctrl-], as telnet's escape.
inline constexpr char kDetachKey = 0x1D;

// `args` are the parameters after --watch. The exit code: 0 when the list
// was shown or the watching ended, 1 when it could not start.
int RunWatchCommand(const std::vector<std::string>& args);

}  // namespace vek
