// Standard output of the command-line conveniences (--help, --version), which print
// their text and end without taking over the terminal.
#pragma once

namespace pagetwin {

// Writes out what standard output holds. False, after a message on standard error,
// when it could not all be written: a full disk, a closed descriptor, a reader gone.
bool flush_standard_output();

}  // namespace pagetwin
