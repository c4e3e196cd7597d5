/*
 * Gives print tests real CUPS endpoints that live and die with an object: a private cupsd, a fake
 * socket printer, a server that never answers, and a printer announced over a private bus. Client
 * tools go through run_command, which captures their output; PrivateCups::command points them at
 * its own socket through CUPS_SERVER. A queue made by add_queue sends its bytes over loopback to
 * JobListener, whose thread records them under a mutex for the test to wait on. Constructors
 * report trouble through ready() and why() rather than by throwing, so check these before using a
 * server or an announced printer.
 */
#include "print/private_cups.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace pagetwin::testing_support {

namespace {

constexpr const char* cupsd_path = "/usr/sbin/cupsd";

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Spawns `args` with `extra` added to the environment; its pid, its output on `out_fd`.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra, int out_fd) {
  std::vector<std::string> env_text(extra);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // Compares up to and including the '=', so each `extra` needs one. For "CUPS_SERVER=/x" the
    // first 12 characters count, and an inherited CUPS_SERVER is dropped while a longer name with
    // the same beginning stays.
    for (const std::string& x : extra) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env_text.push_back(entry);
  }
  std::vector<char*> env, argv;
  // Pointers are taken only once env_text is complete, because a later push_back could move the
  // strings and leave them dangling.
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> args_copy(args);
  for (std::string& a : args_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 survive the exec while the close-on-exec originals do not. With a
  // negative `out_fd` the child keeps the test's own output.
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDERR_FILENO);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

int run_with_server(const std::string& server, const std::vector<std::string>& args, std::string* out) {
  return run_command(args, {"CUPS_SERVER=" + server}, out);
}

// Returns -1 when the pipe or the spawn fails and when a signal ended the command, so -1 is never
// a real exit status. A failed spawn still sets `out`, to an empty string.
int run_command(const std::vector<std::string>& args, const std::vector<std::string>& extra, std::string* out) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = spawn(args, extra, ends[1]);
  // The parent must drop its write end first, or the read loop would never see end of file.
  close(ends[1]);
  std::string text;
  char block[4096];
  // Reads to the end before waiting: a child that fills the pipe would otherwise block forever
  // with the parent stuck in waitpid.
  for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(got));
  close(ends[0]);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- the listener ----

// A socket listening on a free port of 127.0.0.1; its port, or 0 when it cannot.
static int listen_on_loopback(int socket, int backlog) {
  // The zeroed port asks the kernel for any free one, and getsockname then reads back which it
  // was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket, backlog) != 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

JobListener::JobListener() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  port_ = listen_on_loopback(socket_, 8);
  if (port_ == 0) return;
  if (pipe2(wake_, O_CLOEXEC) != 0) return;
  // The thread starts last, when the socket and the wake pipe it polls are in place.
  thread_ = std::thread([this] { serve(); });
}

JobListener::~JobListener() {
  // The join comes before the closes, so the thread cannot poll a descriptor number that has been
  // closed and reused.
  if (thread_.joinable()) {
    (void)!write(wake_[1], "x", 1);
    thread_.join();
  }
  for (int fd : {socket_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

void JobListener::hold(bool held) {
  // The flag is stored before the byte is sent, so the thread woken by that byte polls with the
  // new value. Without the byte, a poll begun while held would not notice the release.
  held_ = held;
  (void)!write(wake_[1], "h", 1);
}

// Runs on the listener's thread: takes a connection, reads it to its end, records it, then takes
// the next. In the wake pipe 'x' means stop and 'h' means look at held_ again.
void JobListener::serve() {
  // One connection at a time, as a printer takes one job at a time.
  for (;;) {
    pollfd waits[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    poll(waits, 2, -1);
    char drop[16];
    if (waits[1].revents != 0 && read(wake_[0], drop, sizeof drop) > 0 && std::memchr(drop, 'x', sizeof drop)) return;
    if (waits[0].revents == 0) continue;
    const int connection = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string bytes;
    uint64_t size = 0;
    bool stop = false;
    for (;;) {
      // With no events asked for, data stays in the socket buffers and the sender stalls once they
      // fill. POLLHUP and POLLERR are reported even so.
      pollfd io[2] = {{connection, static_cast<short>(held_ ? 0 : POLLIN), 0}, {wake_[0], POLLIN, 0}};
      poll(io, 2, -1);
      if (io[1].revents != 0) {
        const ssize_t n = read(wake_[0], drop, sizeof drop);
        if (n > 0 && std::memchr(drop, 'x', static_cast<size_t>(n)) != nullptr) stop = true;
        if (stop) break;
        // Back to the top, where the poll set is rebuilt from the current held_.
        continue;
      }
      if ((io[0].revents & (POLLHUP | POLLERR)) != 0 && held_) break;  // the backend was ended
      char block[65536];
      const ssize_t got = read(connection, block, sizeof block);
      // End of file and a read error both end the job, and what came before is recorded as one.
      if (got <= 0) break;
      size += static_cast<uint64_t>(got);
      if (keep_bytes) bytes.append(block, static_cast<size_t>(got));
    }
    close(connection);
    // A job cut short by the destructor is not recorded.
    if (stop) return;
    size_t number = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Both vectors grow together, so an index means the same job in each. With keep_bytes false
      // an empty string is stored, which keeps the count right for wait_for.
      jobs_.push_back(bytes);
      sizes_.push_back(size);
      number = jobs_.size();
    }
    arrived_.notify_all();
    // Called with the mutex released, so the callback may call jobs() or sizes() without deadlock.
    // A wait_for may return before it has run, and no new connection is accepted until it returns.
    if (on_job) on_job(number, bytes);
  }
}

// On a timeout this returns fewer than `count` jobs, so the caller has to check the size.
std::vector<std::string> JobListener::wait_for(size_t count, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return jobs_.size() >= count; });
  return jobs_;
}

std::vector<uint64_t> JobListener::sizes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sizes_;
}

std::vector<std::string> JobListener::jobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

// ---- the silent server ----

SilentServer::SilentServer() {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  port_ = listen_on_loopback(socket_, 16);
}

SilentServer::~SilentServer() {
  if (socket_ >= 0) close(socket_);
}

int refusing_port() {
  // A port the system handed out and that nothing listens on once it is closed.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // Bound but never put to listening; 0 is returned when no port could be had.
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (s >= 0) close(s);
  return port;
}

// ---- the server ----

PrivateCups::PrivateCups(const std::string& dir, bool tcp) : dir_(dir), socket_(dir + "/cups.sock") {
  if (tcp) tcp_port_ = refusing_port();
  if (access(cupsd_path, X_OK) != 0) {
    why_ = std::string(cupsd_path) + " is missing: install the Debian package cups to run the print tests";
    return;
  }
  if (listener_.port() == 0) {
    why_ = "no listening socket on 127.0.0.1";
    return;
  }
  namespace fs = std::filesystem;
  for (const char* sub : {"spool/tmp", "state", "cache", "log", "ppd"}) fs::create_directories(dir + "/" + sub);
  // The filters and backends run as User: they must reach the spool through the
  // scratch directory.
  chmod(dir.c_str(), 0755);
  chmod((dir + "/spool/tmp").c_str(), 01777);
  // Root hands the jobs to lp; any other user has to name itself, since an unprivileged cupsd
  // cannot switch to another account.
  const bool root = geteuid() == 0;
  const passwd* me = getpwuid(geteuid());
  const group* my_group = getgrgid(getegid());
  const std::string user = root ? "lp" : (me != nullptr ? me->pw_name : "nobody");
  const std::string group_name = root ? "lp" : (my_group != nullptr ? my_group->gr_name : "nogroup");
  // The paths cupsd writes to are all under `dir`, away from the system's own server, while
  // ServerBin and DataDir use the installed backends and filters.
  write_text(dir + "/cups-files.conf",
             "ServerRoot " + dir + "\nRequestRoot " + dir + "/spool\nTempDir " + dir + "/spool/tmp\nStateDir " + dir +
                 "/state\nCacheDir " + dir + "/cache\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n" +
                 "AccessLog " + dir + "/log/access_log\nErrorLog " + dir + "/log/error_log\nPageLog " + dir +
                 "/log/page_log\nPrintcap " + dir + "/printcap\nUser " + user + "\nGroup " + group_name +
                 "\nSystemGroup " + (root ? "root" : group_name) + "\nFileDevice No\n");
  const std::string tcp_listen = tcp_port_ != 0 ? "\nListen 127.0.0.1:" + std::to_string(tcp_port_) : "";
  // PreserveJobHistory keeps finished jobs for job_ids and job_attributes to find. The open policy
  // lets lpadmin work without a password, and JobPrivateValues none lets job attributes be read
  // back in full.
  write_text(dir + "/cupsd.conf",
             "Listen " + socket_ + tcp_listen +
                 "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                 "JobRetryLimit 0\nPreserveJobHistory Yes\n"
                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 "<Policy default>\n  JobPrivateValues none\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                 "  </Limit>\n</Policy>\n");
  const int log = open((dir + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The server goes with the test process, even when a test dies without cleaning up.
  pid_ = fork();
  if (pid_ == 0) {
    // The signal comes when the thread that forked ends, not just the process, so create this
    // object on a thread that outlives it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    // With -f cupsd stays in the foreground, so pid_ is the server itself and can be waited for
    // and signalled.
    execl(cupsd_path, cupsd_path, "-f", "-c", (dir + "/cupsd.conf").c_str(), "-s", (dir + "/cups-files.conf").c_str(),
          static_cast<char*>(nullptr));
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the test
    // process.
    _exit(127);
  }
  if (log >= 0) close(log);
  if (pid_ <= 0) {
    why_ = "cupsd could not be started";
    pid_ = -1;
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  while (seconds_since(start) < 15) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its pid may be reused; clearing it keeps stop() from
      // signalling a stranger.
      pid_ = -1;
      std::ifstream in(dir + "/log/error_log");
      std::stringstream text;
      text << in.rdbuf();
      why_ = "cupsd ended at once: " + text.str();
      return;
    }
    std::string out;
    // The file test spares starting lpstat before the socket exists. "is not running" does not
    // contain "is running", so only a live scheduler matches.
    if (access(socket_.c_str(), F_OK) == 0 && command({"lpstat", "-r"}, &out) == 0 &&
        out.find("is running") != std::string::npos)
      return;
    usleep(20000);
  }
  why_ = "cupsd did not answer within 15 seconds";
  stop();
}

PrivateCups::~PrivateCups() { stop(); }

void PrivateCups::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  // waitpid gives 0 while the server still runs. After 10 seconds SIGKILL ends it, and the second
  // waitpid reaps it.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (seconds_since(start) > 10) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(10000);
  }
  pid_ = -1;
}

int PrivateCups::command(const std::vector<std::string>& args, std::string* out) const {
  return run_with_server(socket_, args, out);
}

// Here -E, coming after -p, enables the queue and makes it accept jobs. The paper and the default
// are set by separate calls, so false may come back with the queue already added.
bool PrivateCups::add_queue(const std::string& name, const std::string& media, bool is_default) {
  std::string out;
  if (command({"lpadmin", "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(listener_.port())}, &out) != 0)
    return false;
  if (!media.empty() && command({"lpadmin", "-p", name, "-o", "media-default=" + media}, &out) != 0) return false;
  if (is_default && command({"lpadmin", "-d", name}, &out) != 0) return false;
  return true;
}

bool PrivateCups::add_queue_on(const std::string& name, const std::string& device,
                               const std::vector<std::string>& more) {
  std::vector<std::string> args = {"lpadmin", "-p", name, "-E", "-v", device};
  args.insert(args.end(), more.begin(), more.end());
  std::string out;
  return command(args, &out) == 0;
}

std::map<std::string, std::string> PrivateCups::job_attributes(int job) const {
  std::string uri = "ipp://";
  for (char ch : socket_) uri += ch == '/' ? std::string("%2F") : std::string(1, ch);
  uri += "/jobs/" + std::to_string(job);
  std::string out;
  command({"ipptool", "-tv", uri, "get-job-attributes.test"}, &out);
  std::map<std::string, std::string> attributes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // "        name (type) = value"
    const size_t name_start = line.find_first_not_of(' ');
    const size_t type = line.find(" (");
    const size_t equals = line.find(") = ");
    if (name_start == std::string::npos || type == std::string::npos || equals == std::string::npos ||
        type < name_start)
      continue;
    // In "        job-state (enum) = completed" the name runs from 8 to 17 and ")" is at 23, so
    // the value starts at 27.
    attributes[line.substr(name_start, type - name_start)] = line.substr(equals + 4);
  }
  return attributes;
}

std::vector<int> PrivateCups::job_ids() const {
  std::string out;
  command({"lpstat", "-W", "all", "-o"}, &out);
  std::vector<int> ids;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // "office-12 ann 1024" has its dash at 6 and its space at 9, which gives 12. The first dash
    // counts, so queue names must not contain one.
    const size_t dash = line.find('-');
    const size_t space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space)
      ids.push_back(std::atoi(line.substr(dash + 1, space - dash - 1).c_str()));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace pagetwin::testing_support

namespace pagetwin::testing_support {

// ---- the announced printer ----

namespace {

std::string announce_script() {
  // Found beside this source by its compile-time path, so the source tree must be there when the
  // tests run.
  return (std::filesystem::path(__FILE__).parent_path() / "announce_printer.sh").string();
}

}  // namespace

AnnouncedPrinter::AnnouncedPrinter(const std::string& dir, const std::string& formats, const std::string& flags)
    : dir_(dir) {
  // One announcement at a time on the machine: the avahi daemon it starts is the
  // machine's one, and stopping it would end another's.
  lock_ = ::open("/tmp/pagetwin-announce.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Blocks until the holder lets go. Locks from separate opens conflict even within one process,
  // so one thread must not keep two of these alive.
  if (lock_ >= 0) flock(lock_, LOCK_EX);
  std::string out;
  int status = run_command({"bash", announce_script(), "start", dir_, formats, flags}, {}, &out);
  // The daemon of an announcement just stopped may still be on its way out.
  for (int again = 0; again < 2 && status == 1; ++again) {
    usleep(500'000);
    status = run_command({"bash", announce_script(), "start", dir_, formats, flags}, {}, &out);
  }
  // The lines it prints for eval, and before them what went wrong.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::string bus_line = "export DBUS_SYSTEM_BUS_ADDRESS=", uri_line = "PAGETWIN_ANNOUNCED_URI=";
    if (line.starts_with(bus_line))
      bus_ = line.substr(bus_line.size());
    else if (line.starts_with(uri_line))
      uri_ = line.substr(uri_line.size());
  }
  started_ = status == 0 && !bus_.empty() && !uri_.empty();
  if (!started_) {
    why_ = "announce_printer.sh start ended with " + std::to_string(status) + ": " + out;
    while (!why_.empty() && why_.back() == '\n') why_.pop_back();
    stop();
  }
}

AnnouncedPrinter::~AnnouncedPrinter() {
  // The daemon is stopped before the close releases the lock, so the next holder does not start
  // beside it.
  stop();
  if (lock_ >= 0) ::close(lock_);
}

void AnnouncedPrinter::stop() {
  // Runs whether or not the start succeeded. After a failed start it runs again from the
  // destructor, so the script must accept a repeated stop.
  run_command({"bash", announce_script(), "stop", dir_}, {}, nullptr);
  started_ = false;
}

}  // namespace pagetwin::testing_support
