// A private CUPS server for the print tests: cupsd started from its own
// configuration in a scratch directory, listening only on a Unix socket there, with
// raw queues whose device is a listener in the test on 127.0.0.1, as a network
// printer on port 9100 would be. Only the cupsd started here is stopped, by its pid.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pagetwin::testing_support {

// Takes jobs as a socket printer does and keeps each connection's bytes.
class JobListener {
 public:
  JobListener();
  ~JobListener();
  int port() const { return port_; }
  // While held, connections are taken but not read: the job stays with the backend.
  void hold(bool held);
  // Waits up to `seconds` for `count` whole jobs; the jobs so far.
  std::vector<std::string> wait_for(size_t count, double seconds);
  std::vector<std::string> jobs();
  // The size of each whole job so far.
  std::vector<uint64_t> sizes();
  // Called with each whole job as it arrives (from the listener's thread).
  std::function<void(size_t number, const std::string& bytes)> on_job;
  // False: jobs are counted, not kept (a benchmark's memory is its own).
  std::atomic<bool> keep_bytes{true};

 private:
  void serve();
  int socket_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> held_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::vector<uint64_t> sizes_;
  std::thread thread_;
};

// A server that takes connections and never answers: a socket on 127.0.0.1 that
// listens and is never read, its connections completed by the kernel's backlog.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  // "127.0.0.1:PORT", as a print service is given a server.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A port of 127.0.0.1 where nothing listens, so that a connection is refused.
int refusing_port();

class PrivateCups {
 public:
  // Starts cupsd in `dir` (which must exist). When it cannot, ready() is false and
  // why() says so, for the test to skip with.
  // With `tcp`, it also listens on a free port of 127.0.0.1, so that its queues can
  // stand in for network printers (ipp://127.0.0.1:PORT/printers/NAME).
  explicit PrivateCups(const std::string& dir, bool tcp = false);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool ready() const { return pid_ > 0; }
  const std::string& why() const { return why_; }
  const std::string& socket_path() const { return socket_; }
  pid_t pid() const { return pid_; }
  int tcp_port() const { return tcp_port_; }
  JobListener& listener() { return listener_; }

  // A raw queue printing to the listener; with `media`, its default paper.
  bool add_queue(const std::string& name, const std::string& media = "", bool is_default = false);
  // A queue on another device (a socket:// that refuses, another server's ipp://),
  // with lpadmin's further arguments (-m or -P for a driver).
  bool add_queue_on(const std::string& name, const std::string& device, const std::vector<std::string>& more = {});
  // Runs one of CUPS' commands against this server; its exit status, its output in `out`.
  int command(const std::vector<std::string>& args, std::string* out = nullptr) const;
  // The attributes the server keeps for a job, read back with ipptool: name to value.
  std::map<std::string, std::string> job_attributes(int job) const;
  // Ids of the server's jobs in every state, oldest first.
  std::vector<int> job_ids() const;

  // Stops the server; idempotent.
  void stop();

 private:
  std::string dir_;
  std::string socket_;
  std::string why_;
  pid_t pid_ = -1;
  int tcp_port_ = 0;
  JobListener listener_;
};

// Runs `args` with CUPS_SERVER set to `server`; the exit status, the output in `out`.
int run_with_server(const std::string& server, const std::vector<std::string>& args, std::string* out);
// Runs `args` with `extra` ("NAME=value") added to the environment; the exit status,
// the output (standard output and error) in `out`.
int run_command(const std::vector<std::string>& args, const std::vector<std::string>& extra, std::string* out);

// A driverless printer announced by DNS-SD over a private bus (announce_printer.sh,
// which keeps its state in `dir`), as on a desktop with a network printer. When it
// cannot be announced here, ready() is false and why() says so, for the test to
// skip with. Only processes given bus() see it.
class AnnouncedPrinter {
 public:
  // `formats` for ippeveprinter -f (empty: PWG raster), `flags` more of its options
  // ("-2": it prints both sides).
  explicit AnnouncedPrinter(const std::string& dir, const std::string& formats = {}, const std::string& flags = {});
  ~AnnouncedPrinter();
  AnnouncedPrinter(const AnnouncedPrinter&) = delete;
  AnnouncedPrinter& operator=(const AnnouncedPrinter&) = delete;

  bool ready() const { return started_; }
  const std::string& why() const { return why_; }
  // The value for DBUS_SYSTEM_BUS_ADDRESS, and the printer's own address.
  const std::string& bus() const { return bus_; }
  const std::string& uri() const { return uri_; }

 private:
  void stop();

  std::string dir_;
  std::string bus_;
  std::string uri_;
  std::string why_;
  bool started_ = false;
  int lock_ = -1;  // held for the announcement's life
};

}  // namespace pagetwin::testing_support
