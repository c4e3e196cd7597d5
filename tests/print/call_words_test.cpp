// The words the print screens give for a call to the server that failed: the
// user reads the same sentences whichever way the facts came back.
#include "print/call_words.h"

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// Whole strings are compared, so capitals and full stops count: server_words, no_such_printer,
// not_a_printer and no_library give phrases without a stop, the other cases finished sentences.
TEST(CallWordsTest, EachFailureHasItsSentence) {
  using About = CallError::About;
  // Kinds that can carry a text stand here with and without it, since the wording changes: fault
  // with "std::bad_alloc" puts it after a colon, and without it the sentence ends at "failed";
  // no_library with a name says that function is lacking, and without one that the library cannot
  // be loaded.
  const struct {
    CallError error;
    const char* words;
  } cases[] = {
      {CallError::of(CallStatus::cancelled), "Cancelled while waiting for the print server."},
      {CallError::of(CallStatus::timed_out), "The print server did not answer for 15 seconds."},
      {CallError::nothing_at("/run/cups/cups.sock"), "Nothing answers at /run/cups/cups.sock."},
      {CallError::nothing_at("printhost:631", true), "The print server stopped: nothing answers at printhost:631."},
      {CallError::nothing_at("ipp://10.0.0.9/ipp/print"), "Nothing answers at ipp://10.0.0.9/ipp/print."},
      {CallError::answer(About::server_words, "Forbidden"), "Forbidden"},
      {CallError::answer(About::server_words), "the print server gave no reason"},
      {CallError::answer(About::no_such_printer), "no such printer"},
      {CallError::answer(About::not_a_printer), "not the address of a printer"},
      {CallError::answer(About::given_up), "The connection to the print server was given up."},
      {CallError::answer(About::no_library), "the CUPS library (libcups2) cannot be loaded"},
      {CallError::answer(About::no_library, "cupsCopyDestInfo"), "the CUPS library lacks cupsCopyDestInfo"},
      {CallError::answer(About::fault, "std::bad_alloc"), "The print service failed: std::bad_alloc."},
      {CallError::answer(About::fault), "The print service failed."},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows each wrong sentence.
  for (const auto& c : cases) EXPECT_EQ(call_words(c.error), c.words);
}

}  // namespace
}  // namespace pagetwin
