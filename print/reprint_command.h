// The commands the print windows give the user to run later: the one that prints a
// missing pass again, and the ones that start a stopped queue.
#pragma once

#include <string>

#include "print/print_pass.h"
#include "print/print_request.h"
#include "print/print_service.h"

namespace pagetwin {

// A word as a shell reads it back: quoted where it holds anything but plain characters.
std::string shell_word(const std::string& word);

// The command that prints a missing pass again with `printer`, the request's page
// files and options: both sides when the fronts are missing, the backs alone after them.
std::string reprint_command(const PrintRequest& request, const std::string& printer, Pass pass);

// The command that lets a stopped queue print again: cupsenable starts a stopped
// queue, cupsaccept lets one take jobs again.
std::string restart_hint(const std::string& printer, const PrinterState& state);

}  // namespace pagetwin
