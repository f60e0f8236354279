// `QuietStderr`: while it lives, what the libraries beneath SDL print straight to the terminal
// (the sound library's complaints when there is no sound card, a display library's when there
// is no display) goes nowhere. What matters comes back through SDL's own error, for the log.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace contrail {

class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace contrail
