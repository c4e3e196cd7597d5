// The three standard descriptors, kept in place before anything else is opened.
#pragma once

namespace pagetwin {

// Puts something on each of descriptors 0, 1 and 2 that is closed. Without this the
// first file the program opens (the signal trap's pipe, a page file) would take a
// closed one's number, and text meant for the terminal would go into it, or it would
// be read as the input.
//  - Standard input gets the read end of an empty pipe whose write end is closed: it
//    holds no text, as a pipe from a command that printed nothing (a device such as
//    /dev/null is refused as an input).
//  - Standard output and error get /dev/null opened read-only: a write to them fails
//    as it did on the closed descriptor (EBADF), so that a report that could not be
//    written is still told by its status.
// Called first thing in main, before any other file is opened. False when a closed
// one could not be filled.
bool keep_standard_descriptors();

}  // namespace pagetwin
