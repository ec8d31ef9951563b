// Hang-up, terminate and interrupt end the session: the handler only records
// the signal; the next wait of the door turns it into a program end.
#pragma once

namespace vek {

// Installs handlers for SIGHUP, SIGTERM and SIGINT (SIGPIPE is ignored, so a
// line that went away shows up as a failed write instead; SIGXFSZ too, so a
// write past the file-size limit fails as on a full disk).
void InstallEndSignals();
// True once one of those signals has arrived.
bool EndSignalPending();
// The signal number that arrived, 0 when none.
int PendingSignal();

}  // namespace vek
