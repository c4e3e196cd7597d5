// The sheet renderer, loaded when sheets are first drawn: with cairo, Pango,
// fontconfig and libcups behind it, it would otherwise add several MiB to every
// run, drawing or not. It is a module of its own (pagetwin-sheets.so) beside the
// program or in its library directory.
#pragma once

#include <memory>
#include <string>

#include "print/sheet_stream.h"

namespace pagetwin {

class ModulePainter : public SheetPainter {
 public:
  // `paths`: where the module is looked for, in order.
  explicit ModulePainter(std::vector<std::string> paths);
  ~ModulePainter() override;
  ModulePainter(const ModulePainter&) = delete;
  ModulePainter& operator=(const ModulePainter&) = delete;

  bool ready(std::string* why) const override;
  bool paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
             const std::function<bool(int64_t)>& before_sheet, std::string* error) const override;
  std::optional<Media> paper(const std::string& name) const override;

 private:
  const SheetPainter* loaded() const;

  std::vector<std::string> paths_;
  mutable bool tried_ = false;
  mutable void* handle_ = nullptr;
  mutable const SheetPainter* painter_ = nullptr;
  mutable std::string why_;
};

// The name of the module's one entry: a function that returns its painter.
inline constexpr const char* sheet_module_entry = "pagetwin_sheet_painter";

}  // namespace pagetwin
