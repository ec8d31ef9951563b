/*
 * Drives RunShell with small scripts in place of a real interpreter. Each script writes its
 * argument count to a .ran file beside itself, which tells a test whether it ran and with how many
 * arguments. Env points COMSPEC and SHELL at the scripts for one scope, and CaughtSignal records
 * what reaches the test process.
 */
#include "platform/process/shell.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "caught_signal.h"
#include "support/temp_dir.h"

namespace vek {
namespace {

using test::CaughtSignal;
using test::g_caught;

// Sets an environment variable for one scope.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    // Copied before the change, because setenv may invalidate the pointer getenv returned.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Env() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Shell : public ::testing::Test {
 protected:
  test::TempDir scratch_{"vekshell"};

  // A stand-in interpreter that notes how many arguments it got.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run.
    std::ofstream(path) << "#!/bin/sh\necho \"$#\" > " << dir_ << "/" << name << ".ran\n" << body;
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Ran(const std::string& name) {
    std::ifstream in(dir_ + "/" + name + ".ran");
    std::string args;
    // A missing file leaves the string empty: "" means never ran, "0" means ran without arguments.
    std::getline(in, args);
    return args;
  }

  std::string dir_ = scratch_.Path().string();
};

TEST_F(Shell, RunsComspecElseShellWithoutArguments) {
  std::string comspec = Script("comspec", "");
  std::string shell = Script("shell", "");
  {
    Env a("COMSPEC", comspec.c_str());
    Env b("SHELL", shell.c_str());
    EXPECT_TRUE(RunShell());
  }
  EXPECT_EQ(Ran("comspec"), "0");
  EXPECT_EQ(Ran("shell"), "");
  {
    // An empty COMSPEC counts as unset.
    Env a("COMSPEC", "");
    Env b("SHELL", shell.c_str());
    EXPECT_TRUE(RunShell());
  }
  EXPECT_EQ(Ran("shell"), "0");
}

TEST_F(Shell, AMissingInterpreterJustReturns) {
  Env a("COMSPEC", (dir_ + "/no such program").c_str());
  EXPECT_FALSE(RunShell());
}

TEST_F(Shell, InterruptTypedInTheShellDoesNotReachTheDoor) {
  CaughtSignal interrupt(SIGINT);
  // The script signals its parent process, so the recorder stays at 0 only if SIGINT is held off
  // while the shell runs.
  Env a("COMSPEC", Script("ctrlc", "kill -INT $PPID\n").c_str());
  EXPECT_TRUE(RunShell());
  EXPECT_EQ(Ran("ctrlc"), "0");
  EXPECT_EQ(g_caught, 0);
  raise(SIGINT);  // afterwards the door's own handling is back
  EXPECT_EQ(g_caught, SIGINT);
}

}  // namespace
}  // namespace vek
