// The terminal machine. Its central record is the last frame: the picture of the
// video memory (screen_fit: folded on a terminal of 24 rows) and the hardware cursor
// as the terminal was last told them. Presenting compares the picture with it and
// hands curses only the cells that changed (or, with output method 0, every cell and
// a full repaint), placed where screen_fit puts the screen: centred on a larger
// terminal. Keys are decoded into a queue of
// PC key words that key_waiting() answers from, reading the terminal at most once a
// millisecond; the tick word is derived from the monotonic clock. Signals reach it
// through the signal trap, and attribute bytes are turned into looks by attribute_look.
#include "platform/terminal_machine.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/attribute_look.h"
#include "platform/cp437.h"
#include "platform/key_decode.h"
#include "platform/screen_fit.h"
#include "platform/signal_trap.h"

// From <term.h>, which is not included: it defines a macro for every capability
// name (bell, lines, tab, ...), and those names are ordinary words here.
extern "C" {
struct term;
int setupterm(const char* name, int fd, int* error);
struct term* set_curterm(struct term* terminal);
int del_curterm(struct term* terminal);
}

namespace pagetwin {

namespace {

constexpr int64_t ns_per_ms = 1'000'000;
// Outside a wait, changes reach the terminal at most this often (about 30 a second).
constexpr int64_t frame_interval_ns = 33 * ns_per_ms;
// key_waiting() reads the terminal at most once in this time (or in the coarse
// clock's tick, where that is longer) and otherwise answers from the queue: the
// splitter asks once per page.
constexpr int64_t read_interval_ns = 1 * ns_per_ms;
// An exploding opening shows each step this long, and spends at most the budget.
constexpr int64_t animation_step_ns = 5 * ns_per_ms;
constexpr int64_t animation_budget_ns = 80 * ns_per_ms;
// Keys typed ahead beyond this are dropped, as the PC's keyboard buffer did.
constexpr size_t key_queue_limit = 15;
// The byte a raw terminal sends for Ctrl-Z.
constexpr uint32_t ctrl_z_key = 0x1A;
// Milliseconds a lone Esc is waited on for the rest of an escape sequence.
constexpr int escape_delay_ms = 25;

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The same clock to the kernel's tick (a few milliseconds), a fifth of the cost to
// read: enough for the frame and read intervals, which the splitter asks about at
// every page.
int64_t coarse_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// tigetstr() answers null for a capability the terminal lacks and -1 for a name
// that is not a string capability.
bool is_capability(const char* text) { return text != nullptr && text != reinterpret_cast<const char*>(-1); }

// A terminfo string with its padding ("$<5>") taken out: no terminal the program can
// meet needs delays, and the text is written without curses.
std::string without_padding(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// The terminal's string capability `name` with its parameters filled in; empty when
// the terminal lacks it.
template <typename... Params>
std::string capability(const char* name, Params... params) {
  const char* text = tigetstr(name);
  if (!is_capability(text)) return {};
  if constexpr (sizeof...(params) == 0)
    return without_padding(text);
  else
    return without_padding(tiparm(text, params...));
}

// Code page 437 lies wholly in the Basic Multilingual Plane: three bytes at most.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

struct TerminalMachine::State {
  SCREEN* screen = nullptr;
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  termios tty_before{};
  SignalTrap trap;

  bool unicode = false;  // the locale is UTF-8
  ColourDepth colours = ColourDepth::none;
  bool user_screen_back = false;

  // Where the screen stands on the terminal, for its size.
  ScreenPlace place;
  // The last frame: the picture the terminal shows, and the next one being made.
  Picture frame{};
  Picture picture{};
  HardwareCursor frame_cursor;
  bool frame_valid = false;    // false: the next present sends every cell
  bool frame_pending = false;  // cells changed since the last present
  int cursor_visibility = -1;  // as last given to curs_set

  // Colour pairs, made as attributes first appear: index bg * 16 + fg.
  std::array<short, 128> pairs{};
  short next_pair = 1;

  std::deque<uint16_t> keys;
  std::deque<TerminalKey> given_back;  // read behind an ESC, not part of it
  int64_t start_ns = 0;
  int64_t last_read_ns = 0;
  int64_t last_hangup_check_ns = 0;  // inside a long page, where keys are not read
  int64_t last_present_ns = 0;
  int64_t animation_spent_ns = 0;
};

namespace {

using State = TerminalMachine::State;

// The colour pair for the look's colours, made the first time it is needed. When the
// terminal runs out of pairs, a pair with the same background stands in.
short pair_for(State& s, const Look& look) {
  if (look.fg < 0) return 0;
  const size_t row = static_cast<size_t>(look.bg) * 16;  // the pairs with this background
  const size_t index = row + static_cast<size_t>(look.fg);
  if (s.pairs[index] != 0) return s.pairs[index];
  if (s.next_pair < COLOR_PAIRS && init_pair(s.next_pair, look.fg, look.bg) == OK) {
    s.pairs[index] = s.next_pair++;
    return s.pairs[index];
  }
  for (size_t fg = 0; fg < 16; ++fg)
    if (s.pairs[row + fg] != 0) return s.pairs[row + fg];
  return 0;
}

// Puts one cell into curses' picture of the screen.
void put_cell(State& s, int row, int col, Cell cell) {
  if (row >= LINES || col >= COLS) return;
  const Look look = look_of(cell.attr, s.colours);
  const short pair = pair_for(s, look);
  const attr_t attrs = (look.bold ? A_BOLD : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL);
  if (s.unicode) {
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
    cchar_t shown;
    setcchar(&shown, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &shown);
  } else {
    const Cp437Fallback fallback = cp437_fallback(cell.ch);
    const chtype glyph = fallback.line_drawing != 0 ? NCURSES_ACS(fallback.line_drawing)
                                                    : static_cast<chtype>(static_cast<unsigned char>(fallback.ascii));
    mvwaddch(stdscr, row, col, glyph | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
  }
}

// The escape text that switches to `attr` from the terminal's ordinary colours.
std::string sgr_text(const State& s, uint8_t attr) {
  std::string out = capability("sgr0");
  if (attr == plain_attr) return out;
  const Look look = look_of(attr, s.colours);
  if (look.bold) out += capability("bold");
  if (look.reverse) out += capability("rev");
  if (look.fg >= 0) out += capability("setaf", look.fg) + capability("setab", look.bg);
  return out;
}

// Files a run has open at once beside those the program started with: the wake
// pipe's two ends, then the input and both page files while pages are written. The
// terminal's description is read and closed before any of the three is opened.
constexpr int files_needed = 5;

// The refusal when fewer than files_needed more files can be open at once, or empty.
// Without this, the first file that cannot be opened is the terminal's description,
// and the refusal would blame the terminal type.
std::string check_open_file_room() {
  int taken[files_needed];
  int free = 0;
  int error = 0;
  for (; free < files_needed; ++free) {
    taken[free] = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (taken[free] < 0) {
      error = errno;
      break;
    }
  }
  for (int i = 0; i < free; ++i) ::close(taken[i]);
  if (free == files_needed) return {};
  rlimit limit{};
  if (error == EMFILE && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const auto cur = static_cast<long long>(limit.rlim_cur);
    return "the open-file limit (ulimit -n) is " + std::to_string(cur) + ": at least " +
           std::to_string(cur - free + files_needed) + " is needed";
  }
  return std::string("cannot open the files a run needs: ") + std::strerror(error);
}

// The refusal for a terminal type that cannot be driven, or empty when it can. Loads
// the type's description only to look at it: nothing reaches the terminal.
std::string check_terminal_type(const char* name, int fd, int* rows, int* cols) {
  if (name == nullptr || *name == '\0') return "TERM is not set: it must name a full-screen terminal type";
  const std::string quoted = std::string("\"") + name + "\"";
  int error = 0;
  if (setupterm(name, fd, &error) != OK)
    return error == -1 ? "no terminal descriptions were found for TERM " + quoted
                       : "unknown terminal type " + quoted + ": a full-screen terminal is needed";
  const bool drivable =
      is_capability(tigetstr("cup")) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0 && std::strcmp(name, "dumb") != 0;
  // The size curses will use: the window size, or LINES and COLUMNS from the environment.
  *rows = LINES;
  *cols = COLS;
  del_curterm(set_curterm(nullptr));
  if (!drivable) return "cannot drive terminal type " + quoted + ": a full-screen terminal is needed";
  return {};
}

}  // namespace

TerminalMachine::TerminalMachine() : state_(std::make_unique<State>()) {}

TerminalMachine::~TerminalMachine() { close(); }

std::unique_ptr<TerminalMachine> TerminalMachine::open(std::string* refusal) {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    // Without a controlling terminal (setsid, a service, a job without one) no
    // redirection can help: that is what is said.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
      *refusal = std::string("there is no controlling terminal (/dev/tty: ") + std::strerror(errno) +
                 "): the full-screen run needs one";
    else
      *refusal = "standard input and output must be a terminal";
    if (tty >= 0) ::close(tty);
    return nullptr;
  }
  *refusal = check_open_file_room();
  if (!refusal->empty()) return nullptr;
  const char* term = std::getenv("TERM");
  int rows = 0, cols = 0;
  *refusal = check_terminal_type(term, STDOUT_FILENO, &rows, &cols);
  if (!refusal->empty()) return nullptr;
  if (rows < fewest_terminal_rows || cols < VideoMemory::cols) {
    *refusal = "the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) + ": at least " +
               std::to_string(VideoMemory::cols) + " x " + std::to_string(fewest_terminal_rows) + " is needed";
    return nullptr;
  }

  std::unique_ptr<TerminalMachine> machine(new TerminalMachine());
  *refusal = machine->start(term);
  if (!refusal->empty()) return nullptr;
  return machine;
}

std::string TerminalMachine::start(const char* term) {
  State& s = *state_;
  tcgetattr(s.out_fd, &s.tty_before);
  if (!s.trap.install(/*take_stops=*/true))
    return std::string("cannot make the pipe through which signals wake the program: ") + std::strerror(errno);

  s.screen = newterm(term, stdout, stdin);
  if (s.screen == nullptr) {
    const int error = errno;
    s.trap.remove();
    if (error == EMFILE || error == ENFILE)
      return std::string("cannot read the terminal's description: ") + std::strerror(error);
    return "curses cannot drive the terminal type \"" + std::string(term) + "\"";
  }
  raw();
  noecho();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(escape_delay_ms);
  if (has_colors() && start_color() == OK) s.colours = colour_depth(COLORS);
  s.place = place_screen(LINES, COLS);
  s.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  const std::string leave = capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
  s.trap.arm_crash_restore(s.out_fd, s.tty_before, leave);

  s.start_ns = monotonic_ns();
  return {};
}

void TerminalMachine::close() {
  State& s = *state_;
  if (s.screen == nullptr) return;
  endwin();  // leaves the alternate screen, shows the cursor, ends keypad mode
  if (!s.user_screen_back) {
    leave_last_screen();
  } else if (capability("rmcup").empty()) {
    // Without an alternate screen the user's screen cannot come back; a cleared one
    // is the nearest thing, rather than the program's last windows.
    const std::string clear = capability("clear");
    write_all(s.out_fd, clear.data(), clear.size());
  }
  delscreen(s.screen);
  s.screen = nullptr;
  tcsetattr(s.out_fd, TCSADRAIN, &s.tty_before);
  s.trap.remove();
}

// The program ended without giving the user's screen back (ESC while pages were
// written, Ctrl-C, a bad window handle): its last screen is drawn on the terminal's
// ordinary screen, so that what it showed stays visible above the shell's prompt.
void TerminalMachine::leave_last_screen() {
  const State& s = *state_;
  // From the top-left corner, where the shell's prompt comes right below it; folded
  // as it was shown on a terminal of 24 rows.
  Picture picture;
  compose_picture(video_, s.place, picture);
  const auto at = [&picture](int r, int c) { return picture[VideoMemory::index(r, c)]; };
  const int rows = std::min(s.place.rows, LINES);
  const int cols = std::min(VideoMemory::cols, COLS);
  // A cell the terminal's own blank looks like; light grey on black is the PC's
  // ordinary text and is left in the terminal's own colours.
  auto is_blank = [](const Cell& c) { return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && c.attr == plain_attr; };

  std::string out = capability("sgr0");
  const std::string clear = capability("clear");
  out += clear.empty() ? capability("cup", 0, 0) + capability("ed") : clear;
  int last_used_row = -1;
  for (int r = 0; r < rows; ++r) {
    int end = cols;
    while (end > 0 && is_blank(at(r, end - 1))) --end;
    if (end == 0) continue;
    last_used_row = r;
    out += capability("cup", r, 0);
    uint8_t attr = plain_attr;
    for (int c = 0; c < end; ++c) {
      const Cell cell = at(r, c);
      if (cell.attr != attr) {
        attr = cell.attr;
        out += sgr_text(s, attr);
      }
      if (s.unicode) {
        append_utf8(out, cp437_to_unicode(cell.ch));
      } else {
        out += cp437_fallback(cell.ch).ascii;
      }
    }
    out += capability("sgr0");
  }
  const HardwareCursor& cur = video_.cursor;
  const int cursor_row = picture_row(cur.row, s.place);
  if (cur.shown && cursor_row < rows && cur.col < cols) {
    out += capability("cup", cursor_row, cur.col);
  } else if (last_used_row + 1 < LINES) {
    out += capability("cup", last_used_row + 1, 0);
  } else {
    // The frame fills the terminal: one line feed makes room for the prompt.
    out += capability("cup", last_used_row, 0) + "\r\n";
  }
  std::fflush(stdout);
  write_all(s.out_fd, out.data(), out.size());
}

// Sends what changed since the last frame (everything with output method 0) and the
// hardware cursor; does nothing when the terminal already shows the video memory.
void TerminalMachine::present() {
  State& s = *state_;
  s.frame_pending = false;
  const bool full = !s.frame_valid || output_method_ == 0;
  compose_picture(video_, s.place, s.picture);
  if (s.frame_valid && video_.cursor == s.frame_cursor && s.picture == s.frame) return;

  for (int r = 0; r < s.place.rows; ++r)
    for (int c = 0; c < VideoMemory::cols; ++c) {
      const size_t i = VideoMemory::index(r, c);
      if (full || s.picture[i] != s.frame[i]) put_cell(s, s.place.top + r, s.place.left + c, s.picture[i]);
    }
  s.frame = s.picture;
  if (output_method_ == 0) redrawwin(stdscr);
  s.frame_valid = true;

  const HardwareCursor& cur = video_.cursor;
  s.frame_cursor = cur;
  const int cursor_row = s.place.top + picture_row(cur.row, s.place), cursor_col = s.place.left + cur.col;
  const int visibility = cur.shown && cursor_row < LINES && cursor_col < COLS ? 1 : 0;
  if (visibility != s.cursor_visibility) {
    curs_set(visibility);
    leaveok(stdscr, visibility == 0 ? TRUE : FALSE);
    s.cursor_visibility = visibility;
  }
  if (visibility == 1) wmove(stdscr, cursor_row, cursor_col);
  wrefresh(stdscr);
  s.last_present_ns = coarse_ns();
}

// Curses learns the terminal's size, which may have changed, and the whole frame is drawn again.
void TerminalMachine::redraw_after_resize() {
  State& s = *state_;
  winsize size{};
  if (ioctl(s.out_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  s.place = place_screen(LINES, COLS);
  werase(stdscr);
  clearok(curscr, TRUE);
  s.frame_valid = false;
  s.cursor_visibility = -1;
  present();
}

// Lets the work under way put what it holds on disk, gives the terminal back as the
// program found it (the user's screen, the shell's modes) and stops; returns once the
// program goes on, for the caller to take the terminal over again.
void TerminalMachine::suspend() {
  State& s = *state_;
  run_before_stop();
  endwin();  // leaves the alternate screen, shows the cursor, ends keypad mode
  tcsetattr(s.out_fd, TCSADRAIN, &s.tty_before);
  s.trap.stop_process();
}

// Reacts to what the signal handlers noted: a stop asked for (Ctrl-Z, SIGTSTP) gives
// the terminal back and stops; a resize redraws; going on after a stop takes the
// terminal over again; SIGTERM, SIGHUP, SIGINT or another exit signal ends the program
// as the kit's shut-down would, giving the user's screen back.
void TerminalMachine::handle_signals() {
  State& s = *state_;
  // An exit signal that came with the stop wins: the run ends rather than stopping.
  const bool stopped = s.trap.take_stop() && s.trap.exit_signal() == 0;
  if (stopped) suspend();
  const bool resumed = s.trap.take_resume() || stopped;
  const bool resized = s.trap.take_resize();
  // While the program was stopped the shell had the terminal: it set its own modes
  // (echo, line buffering), wrote its lines over the windows, and may have left the
  // alternate screen and keypad mode. Curses lets the terminal go here, and the
  // refresh of the redraw takes it over again as at the start: the program's modes,
  // the alternate screen, keypad mode; then every cell is drawn.
  if (resumed && !stopped) endwin();
  if (resumed || resized) redraw_after_resize();
  if (const int sig = s.trap.take_exit_signal()) {
    s.user_screen_back = true;
    exit_program(128 + sig);
  }
}

namespace {

// The next key the terminal sent: one read ahead and given back first, then curses'
// next; false when none is waiting.
bool take_terminal_key(State& s, TerminalKey& key) {
  if (!s.given_back.empty()) {
    key = s.given_back.front();
    s.given_back.pop_front();
    return true;
  }
  wint_t code;
  const int kind = wget_wch(stdscr, &code);
  if (kind == ERR) return false;
  key = TerminalKey{kind == KEY_CODE_YES, static_cast<uint32_t>(code)};
  return true;
}

// What an ESC from the terminal stands for, by the keys right behind it: a function
// key's sequence, a key held with Alt, or Esc itself. The keys behind that are not
// part of it are given back, to be read as keys of their own. The rest of a sequence
// that has begun is waited for as long as a lone Esc is.
uint16_t read_behind_esc(State& s) {
  std::array<TerminalKey, longest_key_sequence> behind;
  size_t taken = 0;
  bool waited = false;
  SequenceRead read;
  for (;;) {
    while (taken < behind.size() && take_terminal_key(s, behind[taken])) ++taken;
    read = read_key_sequence(std::span(behind.data(), taken));
    if (read.kind != SequenceRead::Kind::partial || waited || taken == behind.size()) break;
    waited = true;
    pollfd input{s.in_fd, POLLIN, 0};
    poll(&input, 1, escape_delay_ms);
  }
  uint16_t word = read.word;
  size_t used = read.length;
  if (read.kind != SequenceRead::Kind::key) {
    const EscOrAlt esc = decode_esc_or_alt(taken > 0 ? std::optional(behind[0]) : std::nullopt);
    word = esc.word;
    used = esc.takes_next ? 1 : 0;
  }
  s.given_back.insert(s.given_back.begin(), behind.begin() + static_cast<std::ptrdiff_t>(used),
                      behind.begin() + static_cast<std::ptrdiff_t>(taken));
  return word;
}

}  // namespace

namespace {
// Whether the terminal hung up (its window closed, its server gone, the line dropped):
// poll() tells it as POLLHUP or POLLERR, where a read gets EIO and curses only ERR.
bool hung_up(const pollfd& terminal) { return (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }
bool terminal_hung_up(const State& s) {
  pollfd terminal{s.in_fd, POLLIN, 0};
  return poll(&terminal, 1, 0) > 0 && hung_up(terminal);
}
}  // namespace

// Takes every key the terminal has sent into the queue; a terminal that hung up counts
// as SIGHUP, at once, wherever the program is (a wait, or the splitter between pages).
void TerminalMachine::read_terminal() {
  State& s = *state_;
  s.last_read_ns = coarse_ns();
  if (terminal_hung_up(s)) {
    s.trap.note_hangup();
    return;
  }
  TerminalKey typed;
  while (take_terminal_key(s, typed)) {
    if (typed.function_key && typed.code == KEY_RESIZE) {
      redraw_after_resize();
      continue;
    }
    // Ctrl-Z: the terminal is raw, so it comes as a key and not as SIGTSTP; the stop
    // is made where signals are handled.
    if (!typed.function_key && typed.code == ctrl_z_key) {
      s.trap.note_stop();
      continue;
    }
    uint16_t word = decode_key(typed);
    if (word == key::esc) word = read_behind_esc(s);
    if (word != no_pc_key && s.keys.size() < key_queue_limit) s.keys.push_back(word);
  }
}

// Sleeps in poll() until the terminal has input, a signal arrived, or `timeout_ms`
// passed (-1: no limit); then takes what came. A terminal that hung up counts as SIGHUP.
void TerminalMachine::wait_for_terminal(int timeout_ms) {
  State& s = *state_;
  pollfd fds[2] = {{s.in_fd, POLLIN, 0}, {s.trap.wake_fd(), POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) < 0) return;  // EINTR: the caller looks at the signals
  if (fds[1].revents & POLLIN) s.trap.drain_wake();
  if (hung_up(fds[0])) {
    s.trap.note_hangup();
    return;
  }
  if (fds[0].revents & POLLIN) read_terminal();
}

// Inside a long page: an exit signal, or a terminal that hung up (looked at no more
// often than the terminal is read), ends the program here; a stop waits for the page's end.
void TerminalMachine::check_interrupt() {
  State& s = *state_;
  if (const int64_t now = coarse_ns(); now - s.last_hangup_check_ns >= read_interval_ns) {
    s.last_hangup_check_ns = now;
    if (terminal_hung_up(s)) s.trap.note_hangup();
  }
  if (s.trap.exit_signal() != 0) handle_signals();
}

bool TerminalMachine::key_waiting() {
  State& s = *state_;
  handle_signals();
  if (!s.keys.empty()) return true;
  const int64_t now = coarse_ns();
  if (s.frame_pending && now - s.last_present_ns >= frame_interval_ns) present();
  if (now - s.last_read_ns >= read_interval_ns) {
    read_terminal();
    handle_signals();
  }
  return !s.keys.empty();
}

uint16_t TerminalMachine::take_key() {
  State& s = *state_;
  handle_signals();
  present();
  read_terminal();
  while (s.keys.empty()) {
    wait_for_terminal(-1);
    handle_signals();
  }
  const uint16_t word = s.keys.front();
  s.keys.pop_front();
  return word;
}

namespace {
// Ticks since the start: 18.2 a second, from whole milliseconds.
int64_t ticks_at(int64_t elapsed_ns) { return elapsed_ns / ns_per_ms * 182 / 10000; }
}  // namespace

uint16_t TerminalMachine::tick_word() {
  return static_cast<uint16_t>(ticks_at(monotonic_ns() - state_->start_ns) & 0xFFFF);
}

void TerminalMachine::idle() {
  State& s = *state_;
  handle_signals();
  // The tick is taken before drawing, so that a change during the drawing ends the wait.
  const int64_t tick = ticks_at(monotonic_ns() - s.start_ns);
  present();
  if (!s.keys.empty()) return;
  for (;;) {
    const int64_t elapsed = monotonic_ns() - s.start_ns;
    if (ticks_at(elapsed) != tick) return;
    // The first millisecond of the next tick, rounded up to whole milliseconds of wait.
    const int64_t next_tick_ms = ((tick + 1) * 10000 + 181) / 182;
    const int64_t wait_ns = next_tick_ms * ns_per_ms - elapsed;
    wait_for_terminal(static_cast<int>((wait_ns + ns_per_ms - 1) / ns_per_ms));
    handle_signals();
    if (!s.keys.empty()) return;
  }
}

void TerminalMachine::bell() { beep(); }

int TerminalMachine::display_kind() const {
  return state_->colours == ColourDepth::none ? display_monochrome : display_colour;
}

void TerminalMachine::set_output_method(int method) {
  Machine::set_output_method(method);
  state_->frame_valid = false;
}

void TerminalMachine::screen_changed() {
  State& s = *state_;
  s.frame_pending = true;
  s.animation_spent_ns = 0;  // whatever opening was growing has finished
  if (coarse_ns() - s.last_present_ns >= frame_interval_ns) present();
}

void TerminalMachine::animation_step() {
  State& s = *state_;
  present();
  if (s.animation_spent_ns >= animation_budget_ns) return;
  s.animation_spent_ns += animation_step_ns;
  const timespec pause{0, animation_step_ns};
  nanosleep(&pause, nullptr);
}

// The alternate screen was entered when curses started, so the user's screen is
// already kept by the terminal.
void TerminalMachine::save_user_screen() {}

void TerminalMachine::restore_user_screen() { state_->user_screen_back = true; }

}  // namespace pagetwin
