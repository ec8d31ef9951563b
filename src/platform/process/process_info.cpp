#include "platform/process/process_info.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace vek {
namespace {

// Seconds since the system started, as the system's own file tells them
// (a faked clock, as tests run the jobs under, leaves that file alone).
double Uptime() {
  std::ifstream in("/proc/uptime");
  double seconds = 0;
  in >> seconds;
  return seconds;
}

std::string DurationText(int64_t seconds) {
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60));
  }
  return text;
}

}  // namespace

ProcessState ReadProcessState(int pid) {
  ProcessState state;
  if (pid <= 0) return state;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return state;
  // "pid (comm) S ppid ...": the name may hold blanks and parentheses, so
  // the fields are counted from the last ")".
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return state;
  state.program = line.substr(open + 1, close - open - 1);
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> rest;
  for (std::string field; fields >> field;) rest.push_back(field);
  if (rest.empty()) return state;
  const char code = rest[0].empty() ? '?' : rest[0][0];
  state.running = code != 'Z' && code != 'X' && code != 'x';
  state.stopped = code == 'T' || code == 't';
  // Field 22 of the line, the start time in clock ticks after boot, is the
  // 20th after the name.
  if (rest.size() > 19) {
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double started = std::stod(rest[19]) / (ticks > 0 ? ticks : 100);
    state.seconds = static_cast<int64_t>(Uptime() - started);
    if (state.seconds < 0) state.seconds = 0;
  }
  return state;
}

int LockHolder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting lock's
  // line carries "->" and is passed over.
  std::ifstream in("/proc/locks");
  for (std::string line; std::getline(in, line);) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, device;
    if (!(fields >> number >> kind >> mode >> access >> pid >> device)) continue;
    unsigned major_no = 0, minor_no = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major_no, &minor_no, &inode) != 3) continue;
    if (inode != st.st_ino || major_no != major(st.st_dev) || minor_no != minor(st.st_dev))
      continue;
    const int holder = std::atoi(pid.c_str());
    if (holder > 0) return holder;
  }
  return 0;
}

std::string DescribeProcess(int pid) {
  const ProcessState state = ReadProcessState(pid);
  std::string text = "process " + std::to_string(pid);
  if (!state.program.empty()) text += " (" + state.program + ")";
  if (!state.running) return text + ", which no longer runs";
  const std::string age = state.seconds >= 0 ? DurationText(state.seconds) : "a time not known";
  return text + (state.stopped ? ", stopped, started " + age + " ago" : ", running for " + age);
}

}  // namespace vek

namespace vek {

std::string ProcessDirectory(int pid) {
  if (pid <= 0) return {};
  char buffer[4096];
  const ssize_t n =
      readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace vek
