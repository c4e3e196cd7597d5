#include "platform/page_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/open_file.h"

namespace pagetwin {

namespace {
// Bytes the line mover and write() may put past the point where a writer's block is
// whole; they open the next block. More than the longest line behind any gutter.
constexpr size_t overflow_room = 2048;
// The writer's blocks, and how many whole ones wait before its thread is woken for
// them: each wake is a switch to the thread and back, which costs about as much as
// the split of a few kilobytes, so the thread writes a batch at a time while the
// writer fills the other half of the ring.
constexpr int ring_blocks = 2 * write_ring_blocks;
constexpr size_t wake_batch = write_ring_blocks;
// How long the idle thread waits for blocks it was not woken for before it sleeps
// until it is: the last blocks of a batch that stays short still go out unflushed.
constexpr auto batch_wait = std::chrono::milliseconds(20);
}  // namespace

// The writer's blocks and its thread. The writer fills one block at a time; a whole
// block goes into `queue`, the thread writes the queue's blocks in order and gives
// each back to `spare`. The thread is woken only when a batch of blocks waits, when
// the writer needs a block back, at a flush and at the stop; between batches it
// waits `batch_wait` for more before it sleeps (`asleep`) and must be woken for
// every block. Under `lock`: the queue, the spares, `waiting`, `asleep`, `stopping`.
struct PageFileWriter::Ring {
  struct Full {
    char* data;
    size_t size;
  };
  std::array<std::unique_ptr<char[], BlockFree>, ring_blocks> blocks;
  int made = 0;  // blocks allocated so far
  std::mutex lock;
  std::condition_variable queued;    // a block to write, or the end
  std::condition_variable returned;  // a block written
  std::array<Full, ring_blocks> queue{};
  size_t queue_head = 0, queue_count = 0;
  std::array<char*, ring_blocks> spare{};
  size_t spare_count = 0;
  bool waiting = false;  // the thread waits for blocks
  bool asleep = false;   // and has stopped looking for them unwoken
  bool stopping = false;
  bool flushing = false;  // the writer waits for the queue to empty
  std::thread thread;
  bool no_thread = false;  // it could not be started: blocks are written at once
  int fd = -1;
  std::atomic<int> error{0};
  std::atomic<uint64_t> on_disk{0};

  static size_t block_bytes() { return write_block_size + overflow_room; }

  // Writes one block to the file; after an error nothing more is written.
  void write_block(const char* data, size_t size) {
    size_t done = 0;
    while (done < size && error.load(std::memory_order_relaxed) == 0) {
      // A page file is a regular file (anything else is refused before it is opened),
      // so a write never waits for a reader: an exit signal needs no care here.
      const ssize_t put = ::write(fd, data + done, size - done);
      if (put > 0) {
        done += static_cast<size_t>(put);
        on_disk.fetch_add(static_cast<uint64_t>(put), std::memory_order_release);
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else {
        error.store(put < 0 ? errno : ENOSPC);
      }
    }
  }

  void run() {
    for (;;) {
      Full job{};
      bool wanted = false;  // the writer waits for a block back, or for the queue to empty
      {
        std::unique_lock<std::mutex> hold(lock);
        const auto work = [this] { return queue_count > 0 || stopping; };
        if (!work()) {
          waiting = true;
          if (!queued.wait_for(hold, batch_wait, work)) {
            asleep = true;
            queued.wait(hold, work);
          }
          waiting = asleep = false;
        }
        if (queue_count == 0) return;
        job = queue[queue_head];
      }
      write_block(job.data, job.size);
      {
        std::lock_guard<std::mutex> hold(lock);
        queue_head = (queue_head + 1) % ring_blocks;
        --queue_count;
        spare[spare_count++] = job.data;
        wanted = spare_count == 1 || (flushing && queue_count == 0);
      }
      if (wanted) returned.notify_all();
    }
  }

  // Starts the thread with every signal blocked in it: the signals are the main
  // thread's to take. False when no thread can be had.
  bool start() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      no_thread = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !no_thread;
  }

  // Gives `data` to the thread, or writes it at once without one; the block to fill
  // next. `now`: the thread is woken for it whatever waits.
  char* hand(char* data, size_t size, bool now = false) {
    if (!thread.joinable() && (no_thread || !start())) {
      write_block(data, size);
      return data;
    }
    std::unique_lock<std::mutex> hold(lock);
    queue[(queue_head + queue_count) % ring_blocks] = Full{data, size};
    ++queue_count;
    char* next = nullptr;
    if (spare_count > 0) {
      next = spare[--spare_count];
    } else if (made < ring_blocks) {
      try {
        blocks[made].reset(static_cast<char*>(new_block(block_bytes())));
        next = blocks[made++].get();
      } catch (const std::bad_alloc&) {
        // The blocks there are will do.
      }
    }
    // A thread at work takes the block without a wake.
    const bool wake = waiting && (now || asleep || next == nullptr || queue_count >= wake_batch);
    // Woken outside the lock, so that the thread does not wake only to wait for it.
    hold.unlock();
    if (wake) queued.notify_one();
    if (next != nullptr) return next;
    hold.lock();
    returned.wait(hold, [this] { return spare_count > 0; });
    return spare[--spare_count];
  }

  // Waits until every block given to the thread is written.
  void drain() {
    std::unique_lock<std::mutex> hold(lock);
    if (queue_count == 0) return;
    flushing = true;
    const bool wake = waiting;
    hold.unlock();
    if (wake) queued.notify_one();
    hold.lock();
    returned.wait(hold, [this] { return queue_count == 0; });
    flushing = false;
  }

  void stop() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    queued.notify_one();
    thread.join();
    stopping = false;
  }
};

PageFileWriter::PageFileWriter() = default;
PageFileWriter::~PageFileWriter() { close(); }

bool PageFileWriter::open(const std::string& path, std::string* error) {
  close();
  created_ = false;
  special_kind_ = nullptr;
  if (!ring_) {
    try {
      ring_ = std::make_unique<Ring>();
    } catch (const std::bad_alloc&) {
      set_error(error, ENOMEM);
      return false;
    }
  }
  ring_->error = 0;
  ring_->on_disk = 0;
  if (!ensure_block(ring_->blocks[0], Ring::block_bytes(), error)) return false;
  ring_->made = std::max(ring_->made, 1);
  // Every block made before is spare again: the thread of the last open is stopped.
  ring_->spare_count = 0;
  for (int i = 1; i < ring_->made; ++i) ring_->spare[ring_->spare_count++] = ring_->blocks[i].get();
  // What is not a regular file is refused before it is opened: opening a device may
  // do something of its own, and a link planted in a shared directory would send
  // the pages into any file that the user may write.
  const auto refuse_special = [&](mode_t mode) {
    special_kind_ = special_file_kind(mode);
    if (error != nullptr) *error = special_kind_;
    return false;
  };
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse_special(st.st_mode);
  // O_NOFOLLOW and the look at the open file stop a name swapped in meanwhile; a
  // FIFO that nothing reads fails at once (ENXIO) instead of waiting.
  int fd = open_without_waiting(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    created_ = fd >= 0;
    // Another run created it in between: it is opened as it stands (and its lock tells).
    if (fd < 0 && errno == EEXIST)
      fd = open_without_waiting(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    const int err = errno;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse_special(st.st_mode);
    set_error(error, err);
    return false;
  }
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    set_error(error, err);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse_special(st.st_mode);
  }
  block_ = ring_->blocks[0].get();
  used_ = 0;
  handed_ = 0;
  start_size_ = static_cast<uint64_t>(st.st_size);
  // The first block ends where the file reaches a multiple of the block size.
  whole_ = write_block_size - static_cast<size_t>(start_size_ % write_block_size);
  fd_ = fd;
  ring_->fd = fd;
  return true;
}

bool PageFileWriter::lock(const std::string& path) {
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  locked_ = true;
  // The run that held the lock before may have taken away the file it made and
  // left empty, which this open then still reaches.
  return identity_of_name(path) == identity();
}

FileIdentity PageFileWriter::identity() const { return identity_of_descriptor(fd_); }

uint64_t PageFileWriter::on_disk() const { return ring_ ? ring_->on_disk.load(std::memory_order_acquire) : 0; }

bool PageFileWriter::ok() const { return !ring_ || ring_->error.load(std::memory_order_relaxed) == 0; }

int PageFileWriter::write_error() const { return ring_ ? ring_->error.load() : 0; }

std::span<char> PageFileWriter::reserve() {
  if (fd_ < 0 || !ok()) return {};
  return {block_ + used_, whole_ + overflow_room - used_};
}

void PageFileWriter::hand_off() {
  const size_t over = used_ - whole_;
  char* const next = ring_->hand(block_, whole_);
  // Without a thread the block comes straight back: what stands past it moves down.
  if (next == block_)
    std::memmove(next, block_ + whole_, over);
  else
    std::memcpy(next, block_ + whole_, over);
  block_ = next;
  handed_ += whole_;
  used_ = over;
  whole_ = write_block_size;
}

void PageFileWriter::hand_partial() {
  if (used_ == 0) return;
  block_ = ring_->hand(block_, used_, true);
  handed_ += used_;
  used_ = 0;
  whole_ = write_block_size - static_cast<size_t>((start_size_ + handed_) % write_block_size);
}

void PageFileWriter::put(const char* data, size_t size) {
  while (size > 0) {
    const size_t room = whole_ + overflow_room - used_;
    const size_t take = size < room ? size : room;
    std::memcpy(block_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ >= whole_) hand_off();
  }
}

void PageFileWriter::write(std::string_view text) {
  if (fd_ < 0 || !ok()) return;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) {
      put(p, static_cast<size_t>(end - p));
      return;
    }
    const size_t before = static_cast<size_t>(lf - p);
    if (before + 2 <= whole_ + overflow_room - used_) {
      // The usual case, a line that fits the block: copy it and end it with CR LF.
      std::memcpy(block_ + used_, p, before);
      used_ += before;
      block_[used_++] = '\r';
      block_[used_++] = '\n';
      if (used_ >= whole_) hand_off();
    } else {
      put(p, before);
      put("\r\n", 2);
    }
    p = lf + 1;
  }
}

bool PageFileWriter::flush() {
  if (fd_ < 0) return ok();
  hand_partial();
  ring_->drain();
  return ok();
}

int PageFileWriter::cut_to(uint64_t size) {
  if (fd_ < 0) return 0;  // closed whole, at the split's end
  struct stat st {};
  const uint64_t end = start_size_ + size;
  if (fstat(fd_, &st) != 0) return errno;
  if (static_cast<uint64_t>(st.st_size) <= end) return 0;
  while (ftruncate(fd_, static_cast<off_t>(end)) != 0)
    if (errno != EINTR) return errno;
  ring_->on_disk = size;
  return 0;
}

bool PageFileWriter::close() {
  if (fd_ < 0) return ok();
  flush();
  ring_->stop();
  // The lock goes with the descriptor.
  if (::close(fd_) != 0 && ok()) ring_->error = errno;
  fd_ = -1;
  ring_->fd = -1;
  locked_ = false;
  return ok();
}

}  // namespace pagetwin
