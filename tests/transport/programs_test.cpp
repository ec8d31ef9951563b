/*
 * Builds small sets of program files and checks which file a program name resolves to, which
 * directories a search covers, which arguments a found file is started with, and what a run gives
 * back. The lookup tests hand in the current directory and the search path as arguments; the last
 * test goes through PATH and COMSPEC in the environment instead.
 */
#include "transport/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mail_fixture.h"

namespace vek {
namespace {

class ProgramsTest : public test::MailTest {
 protected:
  // The chmod comes after the write because it needs an existing file, and a lookup passes over
  // files that cannot be run.
  void Program(const std::string& path, const std::string& script = "#!/bin/sh\nexit 0\n") {
    WriteFile(path, script);
    chmod(path.c_str(), 0755);
  }
};

TEST_F(ProgramsTest, BatchOverComOverExeOverTheBareName) {
  const std::string cwd = Path("cwd");
  for (const char* name : {"cwd/PKZIP.BAT", "cwd/PKZIP.COM", "cwd/PKZIP.EXE", "cwd/PKZIP"})
    Program(Path(name));
  struct Step {
    const char* found;
    const char* remove;
  } steps[] = {{"PKZIP.BAT", "PKZIP.BAT"},
               {"PKZIP.COM", "PKZIP.COM"},
               {"PKZIP.EXE", "PKZIP.EXE"},
               {"PKZIP", "PKZIP"}};
  // Each round deletes the file it has just found, so the next in rank shows: with PKZIP.BAT gone,
  // PKZIP.COM must win. After the fourth round nothing is left and the result is empty.
  for (const Step& s : steps) {
    EXPECT_EQ(FindProgram("PKZIP", cwd, ""), cwd + "/" + s.found);
    std::filesystem::remove(cwd + "/" + s.remove);
  }
  EXPECT_EQ(FindProgram("PKZIP", cwd, ""), "");
}

TEST_F(ProgramsTest, CurrentDirectoryThenPathWithoutRegardToCase) {
  const std::string cwd = Path("cwd"), bin1 = Path("bin1"), bin2 = Path("bin2");
  std::filesystem::create_directories(cwd);
  Program(bin2 + "/pkzip.exe");
  // The empty element between the two colons must not end the search: the only match so far is in
  // bin2, behind it.
  const std::string path = bin1 + "::" + bin2;
  EXPECT_EQ(FindProgram("PKZIP", cwd, path), bin2 + "/pkzip.exe");
  Program(bin1 + "/Pkzip.Bat");  // an earlier candidate anywhere wins
  EXPECT_EQ(FindProgram("pkzip", cwd, path), bin1 + "/Pkzip.Bat");
  Program(cwd + "/PKZIP.BAT");  // the current directory before PATH
  EXPECT_EQ(FindProgram("PKZIP", cwd, path), cwd + "/PKZIP.BAT");
  // A name with "." is taken as it stands; a directory or a file that
  // cannot be run is no program.
  EXPECT_EQ(FindProgram("PKZIP.EXE", cwd, path), bin2 + "/pkzip.exe");
  std::filesystem::create_directories(cwd + "/TOOL.EXE");
  WriteFile(bin1 + "/TOOL.EXE", "not runnable");
  EXPECT_EQ(FindProgram("TOOL", cwd, path), "");
}

TEST_F(ProgramsTest, EachDirectoryIsSearchedOnceUnderTheNameItFirstHas) {
  const std::string cwd = Path("cwd"), bin = Path("bin");
  std::filesystem::create_directories(cwd);
  std::filesystem::create_directories(bin);
  std::filesystem::create_directory_symlink(bin, Path("usr-bin"));  // as /bin and /usr/bin
  // Of these six elements only bin and /nonexistent add a directory. usr-bin leads to bin again,
  // cwd has already been searched ahead of PATH, and the last two are repeats. A directory that
  // does not exist still stays in the list.
  const std::string path = bin + ":" + Path("usr-bin") + ":" + cwd + ":/nonexistent:" + bin +
                           ":/nonexistent";
  const ProgramSearch search = ProgramSearchFor("PKZIP", cwd, path);
  EXPECT_EQ(search.dirs, (std::vector<std::string>{cwd, bin, "/nonexistent"}));
  EXPECT_EQ(search.Text(), "PKZIP.BAT, PKZIP.COM, PKZIP.EXE or PKZIP (any letter case) in " + cwd +
                               ", " + bin + ", /nonexistent");
  EXPECT_EQ(ProgramSearchFor("pkzip.exe", cwd, path).names, std::vector<std::string>{"pkzip.exe"});
  // The file is written through the link but found under bin, the name that was kept.
  Program(Path("usr-bin") + "/pkzip");
  EXPECT_EQ(FindProgram("PKZIP", cwd, path), bin + "/pkzip");
}

TEST(ProgramArgv, BatchFilesRunThroughTheInterpreter) {
  std::vector<std::string> params{"-o", "IN ZIP/A.VO", "INFILES/"};
  EXPECT_EQ(ProgramArgv("/bbs/PKUNZIP.BAT", params, "/usr/bin/dosshell"),
            (std::vector<std::string>{"/usr/bin/dosshell", "/C", "/bbs/PKUNZIP.BAT", "-o",
                                      "IN ZIP/A.VO", "INFILES/"}));
  // An empty interpreter falls back to /bin/sh, which gets no /C, and the lower-case suffix still
  // marks a batch file.
  EXPECT_EQ(
      ProgramArgv("/bbs/pkunzip.bat", params, ""),
      (std::vector<std::string>{"/bin/sh", "/bbs/pkunzip.bat", "-o", "IN ZIP/A.VO", "INFILES/"}));
  EXPECT_EQ(ProgramArgv("/bbs/PKUNZIP", params, "/usr/bin/dosshell"),
            (std::vector<std::string>{"/bbs/PKUNZIP", "-o", "IN ZIP/A.VO", "INFILES/"}));
}

TEST_F(ProgramsTest, RunsWithTheArgumentsAsTheyStandAndGivesTheExitCode) {
  // A batch file need not be executable: the shell reads it.
  WriteFile(Path("bin/PKTEST.BAT"), "printf '[%s]' \"$@\"; exit 4\n");
  setenv("PATH", Path("bin").c_str(), 1);
  // The script is written for sh, so no other interpreter may be named here.
  unsetenv("COMSPEC");
  std::string out;
  auto capture = [&](std::string_view text) { out += text; };
  // The brackets show where each argument begins and ends: the blank, $HOME, * and ; must arrive
  // unsplit and unexpanded.
  EXPECT_EQ(RunProgram("PKTEST", {"a b", "$HOME", "*.*;rm"}, capture), 4);
  EXPECT_EQ(out, "[a b][$HOME][*.*;rm]");
  EXPECT_EQ(RunProgram("NOSUCHPROGRAM", {}, capture), kProgramNotFound);
}

}  // namespace
}  // namespace vek
