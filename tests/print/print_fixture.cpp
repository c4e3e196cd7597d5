// A private CUPS server for the terminal tests, which drive the built program: it
// starts cupsd in DIR with a raw queue "office" (A4 paper) printing to a listener,
// writes each job's bytes to DIR/jobs/N as it arrives, and says where the server
// listens in DIR/ready. It stops its cupsd on SIGTERM, SIGINT or SIGHUP.
//
// With --silent it is instead a server that takes connections and never answers,
// its "127.0.0.1:PORT" in DIR/ready.
//
//   pagetwin_print_fixture [--silent] DIR
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "print/private_cups.h"

namespace {

// Writes the file whole under a temporary name first, so a reader never sees half.
void write_whole(const std::string& path, const std::string& bytes) {
  {
    std::ofstream out(path + ".part", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::rename(path + ".part", path);
}

}  // namespace

int main(int argc, char** argv) {
  const bool silent = argc == 3 && std::string(argv[1]) == "--silent";
  if (argc != 2 && !silent) {
    std::fprintf(stderr, "usage: %s [--silent] DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  std::filesystem::create_directories(dir + "/jobs");
  std::filesystem::create_directories(dir + "/server");
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);  // the listener's thread too

  int signal_number = 0;
  if (silent) {
    const pagetwin::testing_support::SilentServer server;
    write_whole(dir + "/ready", server.address() + "\n");
    sigwait(&ending, &signal_number);
    return 0;
  }
  pagetwin::testing_support::PrivateCups cups(dir + "/server");
  if (!cups.ready()) {
    write_whole(dir + "/skip", cups.why() + "\n");
    return 0;
  }
  cups.listener().on_job = [&dir](size_t number, const std::string& bytes) {
    write_whole(dir + "/jobs/" + std::to_string(number), bytes);
  };
  if (!cups.add_queue("office", "iso_a4_210x297mm")) {
    write_whole(dir + "/skip", "the queue could not be set up\n");
    return 1;
  }
  write_whole(dir + "/ready", cups.socket_path() + "\n");
  sigwait(&ending, &signal_number);
  cups.stop();
  return 0;
}
