// The three standard descriptors, kept in place before anything else is opened.
#pragma once

namespace pagetwin {

// Opens /dev/null, read-only, on each of descriptors 0, 1 and 2 that is closed.
// Without this the first file the program opens (the signal trap's pipe, a page
// file) would take a closed one's number, and text meant for the terminal would go
// into it, or it would be read as the input. Standard input then holds no text;
// a write to standard output or error fails as it did on the closed descriptor
// (EBADF), so that a report that could not be written is still told by its status. Called first
// thing in main, before any other file is opened. False when a closed one could not
// be opened.
bool keep_standard_descriptors();

}  // namespace pagetwin
