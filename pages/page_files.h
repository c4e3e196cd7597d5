// Existing page files, apart from the page writing itself: how many pages one
// already holds, and emptying the pair that a run has open for writing.
#pragma once

#include <optional>
#include <string>

#include "pages/page_names.h"
#include "pages/split.h"
#include "platform/file_identity.h"

namespace pagetwin {

// The pages that the page file at `path` holds, counted as a printer makes sheets of
// them, by one rule whatever layout wrote them: 66 lines or a formfeed end a sheet
// (a formfeed even an empty one), and bytes after the last end make one more. Empty
// when there is no such regular file or it cannot be read.
std::optional<long> pages_held(const std::string& path);

// A page file that the run has open for writing.
struct OpenPageFile {
  const std::string& name;
  FileIdentity identity;
};

// What an existing page file holds, as far as appending to it goes.
struct PageFileHeld {
  long pages = 0;           // its pages as pages_held counts them
  int lines_short = 0;      // layouts 1 and 2: the empty lines that complete its open last sheet to 66
  bool open_sheet = false;  // formfeed pages: its last sheet is begun, and a formfeed must end it
};

// Whether pages may be appended to the page file: it is empty, or it ends on a line
// end (a line feed, or a formfeed). Its last sheet may be open, short as a layout
// leaves the last page of an input: `held` then says how it is ended before this
// run's pages (empty lines, or a formfeed). A file cut inside a line by a crash or a
// full disk fails this, and pages appended to it would be printed out of place. It
// is opened again by its name and must be the very file that the run holds open.
// False, with page_file_cut_short and the reason in the message's words, or with
// cannot_open_page_file when it cannot be read.
bool page_file_ends_whole(const OpenPageFile& file, Layout layout, PageFileHeld* held, SplitFailure* failure,
                          std::string* reason);

// Whether the page file is empty or its last byte ends a line (a line feed or a
// formfeed), looked at on disk in the very file that the run holds open; true when
// it cannot be read.
bool page_file_ends_line(const OpenPageFile& file);

// The failure that writing the pages would meet at the page files' names, looked
// for without creating, emptying or writing a file: the input (`input`) as one of
// them, both names reaching one file, a directory that cannot take a page file not
// there yet, a name that is not a regular file, a page file that another run is
// writing, and, for a layout (not Layout::none) and unless they are to be replaced,
// a page file cut short. An outcome with SplitFailure::none when the split may go
// ahead; the split itself checks all of it again.
SplitOutcome check_page_files(const PageFileNames& names, const FileIdentity& input, Layout layout, bool replace);

// Empties both page files. Each is opened again by its name and must be the very
// file that the run holds open; only when both are is either emptied. False, with
// the file's name and the reason, when one cannot be emptied.
bool empty_page_files(const OpenPageFile (&files)[2], std::string* failed_name, std::string* reason);

}  // namespace pagetwin
