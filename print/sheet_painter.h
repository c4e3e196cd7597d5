// The sheet renderer as printing asks for it (print/sheet_stream.h).
#pragma once

#include "print/sheet_stream.h"

namespace pagetwin {

class RendererPainter : public SheetPainter {
 public:
  bool paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
             const std::function<bool(int64_t)>& before_sheet, std::string* error) const override;
  std::optional<Media> paper(const std::string& name) const override;
};

}  // namespace pagetwin
