/* The least a door can do between a caller's connect and its title: open the
   line named in VEKOIL_COM1 (a pseudo-terminal), make it raw, send the same
   two terminal probes as the door, take the terminal's cursor report and
   write the title's prompt. bench/speed.py times it beside the door. */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static int write_all(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n <= 0) return -1;
    bytes += n;
    length -= (size_t)n;
  }
  return 0;
}

int main(void) {
  static const char probes[] = "\x1b[!\b \b\b \b\b \b\x1b[6n\b \b\b \b\b \b\b \b";
  static const char title[] = "\x1b[0m\x1b[2J\x1b[1;1H\x1b[24;27HPress a key to continue...";
  const char* path = getenv("VEKOIL_COM1");
  if (path == NULL) return 2;
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return 2;
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  if (write_all(fd, probes, sizeof probes - 1) != 0) return 1;
  /* The cursor report ends in 'R'. */
  char c = 0;
  while (c != 'R')
    if (read(fd, &c, 1) != 1) return 1;
  if (write_all(fd, title, sizeof title - 1) != 0) return 1;
  close(fd);
  return 0;
}
