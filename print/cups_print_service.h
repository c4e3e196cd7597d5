// The print service over libcups' destination API, on the default server (the
// CUPS_SERVER environment variable, the client configuration, or the local server).
#pragma once

#include <memory>

#include "print/print_service.h"

namespace pagetwin {

class CupsPrintService : public PrintService {
 public:
  // `server`, when given, is used instead of the default (a socket path or host).
  explicit CupsPrintService(const std::string& server = {});
  ~CupsPrintService() override;

  bool destinations(std::vector<Destination>& out, std::string* error) override;
  Lookup find_destination(const std::string& name, Destination& out, std::string* error) override;
  bool printer_state(const std::string& name, PrinterState& out, std::string* error) override;
  bool default_media(const std::string& name, Media& out, std::string* error) override;
  int create_job(const std::string& name, const std::string& title, const JobOptions& options,
                 std::string* error) override;
  bool start_document(int job, const std::string& document_name, std::string* error) override;
  bool write_document(std::string_view bytes, std::string* error) override;
  bool finish_document(std::string* error) override;
  JobStatus job_status(int job) override;
  void cancel_job(int job) override;

  struct State;

 private:
  // Loads libcups on first use; false, with the reason, when it cannot be.
  bool ready(std::string* error);

  std::unique_ptr<State> state_;
};

}  // namespace pagetwin
