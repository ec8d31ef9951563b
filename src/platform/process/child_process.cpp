/*
 * Spawns a program with its output on a pipe, hands the bytes to a callback until end of file,
 * then reaps the child and turns its wait status into an exit code. The pipe is drained before the
 * wait, because a child blocked on a full pipe would never end. A small owner class closes the
 * pipe ends on every return.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vek {
namespace {

// Closes a descriptor once, whatever way the run ends.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::function<void(std::string_view)>& on_output) {
  ChildResult result;
  if (argv.empty()) {
    result.error = ENOENT;
    return result;
  }
  int ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies made on
  // descriptors 1 and 2 lack that flag and stay open there.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    result.error = errno;
    return result;
  }
  Fd read_end(ends[0]), write_end(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, write_end.Get(), STDERR_FILENO);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end in a null pointer; the strings themselves still belong to argv.
  args.push_back(nullptr);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.Close();  // only the child holds the write end now: EOF when it ends
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.started = true;

  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(read_end.Get(), buffer, sizeof buffer);
    if (n > 0) {
      if (on_output) on_output(std::string_view(buffer, static_cast<size_t>(n)));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A child killed by SIGKILL (9) gives 137.
    result.exit_code = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace vek
