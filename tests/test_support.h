// Shared helpers for the tests: a scratch directory, files in and out, and a
// program on the scripted machine.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "screen/window_kit.h"
#include "scripted_machine.h"

namespace pagetwin::testing_support {

// Records every distinct screen the program shows while it waits, with the tick at
// which it first showed: whole runs can then be checked frame by frame.
class ScreenRecorder {
 public:
  struct Frame {
    uint32_t tick;
    VideoMemory video;
    std::vector<std::string> text() const { return screen_text(video); }
    std::string row(int r, int c = 0, int w = 80) const { return screen_row_text(video, r, c, w); }
  };

  explicit ScreenRecorder(ScriptedMachine& machine) {
    machine.on_wait = [this](ScriptedMachine& m) {
      if (frames.empty() || frames.back().video.cells != m.video().cells ||
          frames.back().video.cursor != m.video().cursor)
        frames.push_back(Frame{m.now(), m.video()});
    };
  }

  // The first frame whose row `r` from column `c` starts with `text`; null if none.
  const Frame* find(const std::string& text, int r, int c) const {
    for (const Frame& f : frames)
      if (f.row(r, c, static_cast<int>(text.size())) == text) return &f;
    return nullptr;
  }
  // The first frame that shows `text` anywhere.
  const Frame* find_anywhere(const std::string& text) const {
    for (const Frame& f : frames)
      for (const std::string& row : f.text())
        if (row.find(text) != std::string::npos) return &f;
    return nullptr;
  }

  std::vector<Frame> frames;
};

// Checks a whole bordered window: its outer top-left corner at (row, col), `width`
// by `height` inside, the double-line border all round, and the inside rows exactly
// `rows`, each padded with blanks to the width (rows not given must be blank).
inline void expect_window(const VideoMemory& video, int row, int col, int width, int height,
                          const std::vector<std::string>& rows) {
  ASSERT_LE(rows.size(), static_cast<size_t>(height));
  const std::string horizontal(static_cast<size_t>(width), static_cast<char>(box::horizontal));
  const std::string top = screen_row_text(video, row, col, width + 2);
  EXPECT_EQ(top.front(), static_cast<char>(box::top_left)) << "top border at row " << row;
  EXPECT_EQ(top.back(), static_cast<char>(box::top_right)) << "top border at row " << row;
  EXPECT_EQ(screen_row_text(video, row + height + 1, col, width + 2),
            static_cast<char>(box::bottom_left) + horizontal + static_cast<char>(box::bottom_right))
      << "bottom border at row " << row + height + 1;
  for (int i = 0; i < height; ++i) {
    const int r = row + 1 + i;
    std::string want = i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : "";
    want.resize(static_cast<size_t>(width), ' ');
    EXPECT_EQ(screen_row_text(video, r, col, 1), std::string(1, static_cast<char>(box::vertical))) << "row " << r;
    EXPECT_EQ(screen_row_text(video, r, col + 1, width), want) << "inside row " << i + 1;
    EXPECT_EQ(screen_row_text(video, r, col + width + 1, 1), std::string(1, static_cast<char>(box::vertical)))
        << "row " << r;
  }
}

// Answers every wait for a key at once (pauses run out on their own), keeping the
// screen the program showed while it waited. `at_prompt` may act before the answer.
class AnsweringMachine : public ScriptedMachine {
 public:
  uint16_t take_key() override {
    prompts.push_back(screen_text(video()));
    if (at_prompt) at_prompt(static_cast<int>(prompts.size()) - 1);
    if (!key_waiting()) press(key::enter, now());
    return ScriptedMachine::take_key();
  }
  std::vector<std::vector<std::string>> prompts;
  std::function<void(int)> at_prompt;
};

// A fresh directory under the system's temporary directory, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pagetwin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A pipe that a thread fills with `text` in pieces of `piece` bytes, then closes, as
// a program at the other end of a shell's pipe would; path() names its reading end
// as the shell names one (/dev/fd/N).
class PipeFeed {
 public:
  explicit PipeFeed(std::string text, size_t piece = 4096) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    read_end_ = ends[0];
    writer_ = std::thread([write_end = ends[1], text = std::move(text), piece] {
      for (size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(write_end, text.data() + at, std::min(piece, text.size() - at));
        if (put <= 0) break;  // the reader went away
        at += static_cast<size_t>(put);
      }
      ::close(write_end);
    });
  }
  ~PipeFeed() {
    if (read_end_ >= 0) ::close(read_end_);  // a writer still blocked gets EPIPE
    if (writer_.joinable()) writer_.join();
  }
  PipeFeed(const PipeFeed&) = delete;
  PipeFeed& operator=(const PipeFeed&) = delete;
  std::string path() const { return "/dev/fd/" + std::to_string(read_end_); }

 private:
  int read_end_ = -1;
  std::thread writer_;
};

// `n` Cyrillic letters, two bytes each in UTF-8.
inline std::string cyrillic(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += "\xD0\x96";
  return text;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs `body` with the working directory changed to `dir`, and changes it back.
template <typename Body>
void in_directory(const std::filesystem::path& dir, Body body) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  try {
    body();
  } catch (...) {
    std::filesystem::current_path(before);
    throw;
  }
  std::filesystem::current_path(before);
}

// Runs `body` in a child process and returns the text it returned there, or a
// note that the child died: for tests that change the process itself (its user,
// its limits, its mounts) or may hang (with an alarm in `body`).
inline std::string in_child(const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(ends[0]);
    std::string out;
    try {
      out = body();
    } catch (...) {
      out = "the child's run threw";
    }
    (void)!write(ends[1], out.data(), out.size());
    _exit(0);
  }
  close(ends[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "the child died of signal " + std::to_string(WTERMSIG(status));
  return out;
}

inline constexpr uid_t nobody = 65534;

// Takes on the user nobody, for whom permissions hold as they do not for root.
inline bool become_nobody() { return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0; }

// The directory is made read-only for the calling process (a child, see in_child)
// alone: a read-only bind mount in a mount namespace of its own where that is
// allowed (root), else its mode. Empty, or why it could not be done.
inline std::string make_read_only(const std::string& dir) {
  if (geteuid() != 0) return chmod(dir.c_str(), 0555) == 0 ? "" : "cannot change the directory's mode";
  if (unshare(CLONE_NEWNS) != 0) return "no mount namespace of its own";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return "no read-only bind mount";
  return "";
}

// Makes the file append-only while it is in scope: writes go to its end, and
// nothing can cut it shorter. Only where the file system has the attribute and the
// caller may set it (root); ok() says whether it is set.
class AppendOnly {
 public:
  explicit AppendOnly(std::string path) : path_(std::move(path)) { ok_ = set(true); }
  ~AppendOnly() {
    if (ok_) set(false);
  }
  AppendOnly(const AppendOnly&) = delete;
  AppendOnly& operator=(const AppendOnly&) = delete;
  bool ok() const { return ok_; }

 private:
  bool set(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }
  std::string path_;
  bool ok_ = false;
};

// Puts the regular file `file` on a full disk for the calling process alone (a
// child, see in_child): a small file system of its own is mounted at the empty
// directory `disk` and filled to its last block, and a file on it is bound over
// `file`, which is made when missing. Every write to `file` then fails with "No
// space left on device", as on a disk that has filled up. Empty, or why it could
// not be done (it needs root).
inline std::string put_on_full_disk(const std::string& file, const std::string& disk) {
  if (geteuid() != 0) return "a file system of its own needs root";
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "no mount namespace of its own";
  if (mount("pagetwin-test", disk.c_str(), "tmpfs", 0, "size=64k") != 0) return "no small file system of its own";
  const std::string full = disk + "/full";
  write_file(full, "");
  const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const char block[4096] = {};
  while (filler >= 0 && write(filler, block, sizeof block) > 0) {
  }
  if (filler >= 0) close(filler);
  if (!std::filesystem::exists(file)) write_file(file, "");
  if (mount(full.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return "no bind mount over the file";
  return "";
}

}  // namespace pagetwin::testing_support
