// Temporary directories for tests: one made fresh and removed with all it
// holds when it goes (and one that is the current directory meanwhile), and
// a test fixture that gives every test a fresh directory of its own and the
// process-wide open mode back at 2 before and after it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/files/files.h"

namespace vek::test {

// A directory of its own under the system's temporary directory, named
// `prefix` and six characters of mkdtemp. When it goes, its owner's
// permissions are given back first (a test may have taken them away) and it is
// removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vek") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The directory's path ending in "/".
  std::string Slash() const { return path_.string() + "/"; }
  // The path of `name` in the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A TempDir that is the current directory while it lives; the one before is
// the current directory again afterwards.
class InTempDir : public TempDir {
 public:
  explicit InTempDir(const std::string& prefix = "vek")
      : TempDir(prefix), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Path());
  }
  ~InTempDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

class TempDirTest : public ::testing::Test {
 protected:
  explicit TempDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetOpenMode(2);
  }
  void TearDown() override {
    SetOpenMode(2);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace vek::test
