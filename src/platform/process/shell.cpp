#include "platform/process/shell.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vek {
namespace {

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

}  // namespace

bool RunShell() {
  std::string program = ShellProgram();

  // Like a DOS shell, the interpreter owns Ctrl+C while it runs: the door
  // ignores the keyboard's interrupt and quit signals until it returns.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {}, old_quit {};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  // A pipe closed by a successful exec tells the parent whether the child
  // got started: a failed exec writes to it first.
  int report[2] = {-1, -1};
  bool have_pipe = pipe2(report, O_CLOEXEC) == 0;

  pid_t pid = fork();
  if (pid == 0) {
    // The child starts with ordinary signal handling (SIGPIPE is ignored in
    // the door, and ignoring survives exec).
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    char* argv[] = {program.data(), nullptr};
    execvp(argv[0], argv);
    if (have_pipe) {
      char failed = 1;
      ssize_t ignored = write(report[1], &failed, 1);
      (void)ignored;
    }
    _exit(127);
  }
  bool started = pid > 0;
  if (have_pipe) close(report[1]);
  if (started) {
    if (have_pipe) {
      char failed = 0;
      ssize_t n;
      while ((n = read(report[0], &failed, 1)) < 0 && errno == EINTR) {
      }
      if (n == 1) started = false;
    }
    int status = 0;
    // Keep waiting through signals: the door goes on only once the
    // interpreter has given the terminal back.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (have_pipe) close(report[0]);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return started;
}

}  // namespace vek
