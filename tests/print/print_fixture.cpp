// A private CUPS server for the terminal tests, which drive the built program: it
// starts cupsd in DIR with a raw queue "office" (A4 paper) printing to a listener,
// writes each job's bytes to DIR/jobs/N as it arrives, and says where the server
// listens in DIR/ready. It stops its cupsd on SIGTERM, SIGINT or SIGHUP.
//
//   pagetwin_print_fixture DIR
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
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::filesystem::create_directories(dir + "/jobs");
  std::filesystem::create_directories(dir + "/server");
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);  // the listener's thread too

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
  int signal_number = 0;
  sigwait(&ending, &signal_number);
  cups.stop();
  return 0;
}
