#include "platform/line/fill_gauge.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vek {

void FillGauge::Full() {
  const int64_t now = clock_->MonotonicMs();
  const uint64_t read = Floor();
  last_full_ms_ = now;
  if (anchored_ && read <= anchor_read_) return;  // the same fill, refused again
  if (anchored_ && now - anchor_ms_ > kWindowMs) {
    // The first rise after a long while: the old pace says little now.
    point_count_ = 0;
    next_point_ = 0;
    per_ms_ = 0;
  }
  points_[next_point_] = Point{now, read};
  next_point_ = (next_point_ + 1) % kPoints;
  point_count_ = std::min(point_count_ + 1, kPoints);
  const Point* oldest = nullptr;
  for (size_t i = 0; i < point_count_; ++i) {
    const Point& q = points_[i];
    if (now - q.ms > kWindowMs) continue;
    if (oldest == nullptr || q.ms < oldest->ms) oldest = &q;
  }
  // A pace wants rises some time apart; a first one may come from two close
  // together (a fast reader who filled the buffer for a moment).
  if (oldest != nullptr && now > oldest->ms && (now - oldest->ms >= kMinSpanMs || per_ms_ == 0)) {
    per_ms_ = static_cast<double>(read - oldest->read) / static_cast<double>(now - oldest->ms);
  }
  anchored_ = true;
  anchor_ms_ = now;
  anchor_read_ = read;
}

uint64_t FillGauge::Read() {
  if (!anchored_) return written_;
  const int64_t now = clock_->MonotonicMs();
  // Full once with no pace to go by, and full no longer: the reader is
  // taken to keep up again rather than to have stopped.
  if (per_ms_ == 0 && now - last_full_ms_ >= kStillFullMs) return written_;
  const double since = per_ms_ * static_cast<double>(now - anchor_ms_);
  uint64_t read = anchor_read_ + static_cast<uint64_t>(std::max(since, 0.0));
  // Still full: the reader has not read a step past what fills it.
  if (now - last_full_ms_ < kStillFullMs) read = std::min(read, Floor() + kStep);
  return std::clamp(read, Floor(), written_);
}

std::optional<FillGauge> FillGauge::ForDescriptor(Clock& clock, int fd) {
  if (!IsPseudoTerminal(fd)) return std::nullopt;
  size_t capacity = PseudoTerminalCapacity();
  if (capacity == 0) return std::nullopt;
  return FillGauge(clock, capacity);
}

size_t PseudoTerminalCapacity() {
  static const size_t capacity = [] {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return size_t{0};
    size_t taken = 0;
    if (grantpt(master) == 0 && unlockpt(master) == 0) {
      char name[64] = {};
      int slave = ptsname_r(master, name, sizeof name) == 0
                      ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)
                      : -1;
      if (slave >= 0) {
        termios mode{};
        if (tcgetattr(slave, &mode) == 0) {
          cfmakeraw(&mode);
          tcsetattr(slave, TCSANOW, &mode);
        }
        // The door writes in pieces of this size: the buffer is measured so.
        // The kernel moves what was written on to the reading side's own
        // buffer a moment later, so the fill is tried again after a pause
        // until a pause makes no more room.
        char piece[256];
        std::memset(piece, ' ', sizeof piece);
        for (int pause = 0; pause < 50 && taken < (size_t{1} << 22);) {
          ssize_t n = write(slave, piece, sizeof piece);
          if (n > 0) {
            taken += static_cast<size_t>(n);
            pause = 0;
            continue;
          }
          if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
          if (++pause >= 3) break;
          usleep(2000);
        }
        close(slave);
      }
    }
    close(master);
    return taken;
  }();
  return capacity;
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Unix 98 pseudo-terminal slaves: majors 136-143.
  unsigned int major_number = major(st.st_rdev);
  return major_number >= 136 && major_number <= 143;
}

}  // namespace vek
