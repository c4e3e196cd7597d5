#include "run/control_z_look.h"

#include <pthread.h>
#include <signal.h>

#include "pages/analysis.h"

namespace pagetwin {

ControlZLook::ControlZLook(const std::string& path) {
  // The thread is started with every signal blocked, so that none is ever taken on
  // it; the run's own mask is put back at once.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  thread_ = std::jthread([this, path](std::stop_token stop) { cut_ = find_control_z_cut(path, stop); });
}

ControlZLook::~ControlZLook() {
  thread_.request_stop();
  // jthread joins as it goes.
}

std::optional<ControlZCut> ControlZLook::cut() {
  if (thread_.joinable()) thread_.join();
  return cut_;
}

}  // namespace pagetwin
