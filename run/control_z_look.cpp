#include "run/control_z_look.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

#include "pages/analysis.h"

namespace pagetwin {

ControlZLook::ControlZLook(const std::string& path) : path_(path) {
  // The thread is started with every signal blocked, so that none is ever taken on
  // it; the run's own mask is put back at once.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  try {
    thread_ = std::jthread([this](std::stop_token stop) { cut_ = find_control_z_cut(path_, stop); });
    looked_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: the look is taken when it is asked for.
  }
}

std::optional<ControlZCut> ControlZLook::cut() {
  if (thread_.joinable()) thread_.join();
  if (!looked_) cut_ = find_control_z_cut(path_);
  looked_ = true;
  return cut_;
}

}  // namespace pagetwin
