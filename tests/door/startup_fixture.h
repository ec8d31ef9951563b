// A scratch directory for drop and configuration files, and a start-up
// console that records what it was given.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "door/door_session.h"
#include "door/startup.h"
#include "platform/process/program_end.h"
#include "support/temp_dir.h"
#include "text/format.h"

namespace vek::test {

class DropDir {
 public:
  DropDir() = default;
  DropDir(const DropDir&) = delete;
  DropDir& operator=(const DropDir&) = delete;

  // The directory, ending in "/".
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = path_ + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  TempDir dir_{"vekstart"};
  std::string path_ = dir_.Slash();
};

// Joins lines with CR LF after each.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

struct RecordingConsole {
  std::vector<std::string> lines;     // every text written, a line or not
  std::deque<std::optional<std::string>> typed;  // answers to read_line
  StartupConsole console{
      [this](std::string_view text) { lines.emplace_back(text); },
      [this](std::string_view text) { lines.emplace_back(text); },
      [this]() -> std::optional<std::string> {
        if (typed.empty()) return std::nullopt;
        auto answer = typed.front();
        typed.pop_front();
        return answer;
      }};
};

// Runs `body`, expects it to end the program with exit code 0, and returns
// the last line written.
template <typename Body>
std::string FailureLine(RecordingConsole& rec, Body body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 0);
    EXPECT_FALSE(end.IsRuntimeError());
    return rec.lines.empty() ? std::string("<nothing written>") : rec.lines.back();
  }
  ADD_FAILURE() << "the program did not end";
  return {};
}

// The failure line as the door writes it: two BEL characters, the mark, text.
inline std::string Failure(const std::string& text) { return "\a\a\xFE" + text; }

}  // namespace vek::test
