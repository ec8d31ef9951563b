// A BBS's league tree in a fresh directory: program directory with INFILES,
// OUTFILES, OUTZIP and INZIP, the mailer's netmail and inbound directories,
// and a MailContext whose log and window are recorded.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/program_end.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "transport/mail_context.h"
#include "transport/netmail_message.h"

namespace vek::test {

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir :
         {"bbs/INFILES", "bbs/OUTFILES", "bbs/OUTZIP", "bbs/INZIP", "netmail", "inbound"})
      std::filesystem::create_directories(dir_ / dir);
    context.own_address = "1:100/2";
    context.hub_address = "1:100/1";
    context.door_name = "Vek Oil";
    context.netmail_dir = Path("netmail") + "/";
    context.inbound_dir = Path("inbound") + "/";
    context.program_dir = Path("bbs") + "/";
    context.infiles = "INFILES/";
    context.outfiles = "OUTFILES/";
    context.outzip = "OUTZIP/";
    context.inzip = "INZIP/";
    context.clock = &clock;
    context.log = [this](const std::string& message, bool fatal) {
      log.push_back(message);
      if (fatal) log.push_back("Aborting Program.....");
    };
    context.show = [this](std::string_view text) { window += text; };
    context.clear_window = [this] { window.clear(); };
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    // The league utility runs in its program directory, where a program is
    // looked for before PATH: a packer lying where the test started (the
    // build directory) must not be found.
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(Path("bbs"));
  }

  void TearDown() override {
    std::filesystem::current_path(saved_cwd_);
    setenv("PATH", saved_path_.c_str(), 1);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The packers of this build (PKZIP, PKUNZIP) found along PATH.
  void UsePackers() { setenv("PATH", (std::string(VEK_BUILD_DIR) + ":" + saved_path_).c_str(), 1); }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
  }
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a transport operation; the exit code of a fatal end, or -1.
  template <typename Operation>
  int EndCode(Operation operation) {
    try {
      operation();
    } catch (const ProgramEnd& end) {
      return end.Code();
    }
    return -1;
  }

  bool Logged(const std::string& text) const {
    return std::find(log.begin(), log.end(), text) != log.end();
  }

  // A short directory name: a message subject holds the archive's whole path.
  TempDir scratch_{"vm"};
  std::filesystem::path dir_ = scratch_.Path();
  FakeClock clock{DateTime{2001, 1, 5, 9, 7, 3, 0}};
  MailContext context;
  std::vector<std::string> log;
  std::string window;

 private:
  std::string saved_path_;
  std::filesystem::path saved_cwd_;
};

}  // namespace vek::test
