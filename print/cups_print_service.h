// The print service over libcups' destination API, each service on a connection of
// its own: to the server it was given, or to the default one (the CUPS_SERVER
// environment variable, the client configuration, or the local server). Each
// service makes its libcups calls on one thread of its own, started with its first
// call, with every signal blocked.
#pragma once

#include <memory>

#include "platform/machine.h"
#include "print/print_service.h"

namespace pagetwin {

class CupsPrintService : public PrintService {
 public:
  // `server`, when given, is used instead of the default (a socket path, or a host
  // with an optional ":port"). Waits on the server are measured by `clock`.
  explicit CupsPrintService(const std::string& server = {}, Clock& clock = steady_clock());
  ~CupsPrintService() override;
  CupsPrintService(const CupsPrintService&) = delete;
  CupsPrintService& operator=(const CupsPrintService&) = delete;

  void set_wait_hook(std::function<bool()> keep_waiting) override;
  bool destinations(std::vector<Destination>& out, CallError* error) override;
  Lookup find_destination(const std::string& name, Destination& out, CallError* error) override;
  bool printer_state(const std::string& destination, PrinterState& out, CallError* error) override;
  bool default_media(const std::string& destination, Media& out, CallError* error) override;
  bool prints_both_sides(const std::string& destination, bool& out, CallError* error) override;
  bool document_offer(const std::string& destination, DocumentOffer& out, CallError* error) override;
  std::unique_ptr<PrintJob> create_job(const std::string& destination, const std::string& title,
                                       const std::string& document_name, const JobOptions& options,
                                       CallError* error) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pagetwin
