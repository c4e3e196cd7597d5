// The user's words for a call to the print server that failed: what the print
// screens show beside the server's own words.
#pragma once

#include <string>

#include "print/print_service.h"

namespace pagetwin {

// Turns a failed call into one line of text: the status decides first, and `about` and `words`
// count only under `answered`, a status that a library that would not load or a fault in the
// worker carries too.
inline std::string call_words(const CallError& e) {
  switch (e.status) {
    case CallStatus::cancelled: return "Cancelled while waiting for the print server.";
    case CallStatus::timed_out:
      return "The print server did not answer for " + std::to_string(call_limit_seconds) + " seconds.";
    case CallStatus::no_server:
      // The parentheses matter: without them the place and the full stop would be joined to the
      // second wording only.
      return (e.answered_before ? "The print server stopped: nothing answers at " : "Nothing answers at ") + e.place +
             ".";
    case CallStatus::answered: break;
  }
  switch (e.about) {
    case CallError::About::no_such_printer: return "no such printer";
    case CallError::About::not_a_printer: return "not the address of a printer";
    case CallError::About::given_up: return "The connection to the print server was given up.";
    case CallError::About::no_library:
      // `words` holds the first function found lacking, and is empty when the library did not open
      // at all.
      return e.words.empty() ? "the CUPS library (libcups2) cannot be loaded" : "the CUPS library lacks " + e.words;
    case CallError::About::fault:
      return e.words.empty() ? "The print service failed." : "The print service failed: " + e.words + ".";
    case CallError::About::server_words: break;
  }
  // Only `server_words` comes this far; the server's text is passed on unchanged.
  return e.words.empty() ? "the print server gave no reason" : e.words;
}

}  // namespace pagetwin
