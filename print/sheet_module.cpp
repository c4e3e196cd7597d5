/*
 * Loads the renderer's shared object on first use and passes the painter's calls on to it. ready,
 * paint and paper all go through loaded, which searches once and keeps the result, found or not,
 * for the object's life.
 */
#include "print/sheet_module.h"

#include <dlfcn.h>

#include <utility>

namespace pagetwin {

ModulePainter::ModulePainter(std::vector<std::string> paths) : paths_(std::move(paths)) {}

ModulePainter::~ModulePainter() {
  // painter_ points into the module, so unloading it ends that pointer's use as well.
  if (handle_ != nullptr) dlclose(handle_);
}

const SheetPainter* ModulePainter::loaded() const {
  if (tried_) return painter_;
  tried_ = true;
  // Stands when paths_ is empty; otherwise the last path that failed gives the reason.
  why_ = "the sheet renderer (pagetwin-sheets.so) is not installed";
  for (const std::string& path : paths_) {
    // RTLD_NOW makes a missing function fail here, where the next path can be tried, and not in
    // the middle of drawing.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (const char* said = dlerror()) why_ = std::string("the sheet renderer cannot be loaded: ") + said;
      continue;
    }
    using Entry = const SheetPainter* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, sheet_module_entry));
    if (entry == nullptr || entry() == nullptr) {
      why_ = "the sheet renderer at " + path + " is not this pagetwin's";
      dlclose(handle);
      continue;
    }
    handle_ = handle;
    painter_ = entry();
    why_.clear();
    break;
  }
  return painter_;
}

bool ModulePainter::ready(std::string* why) const {
  if (loaded() != nullptr) return true;
  if (why != nullptr) *why = why_;
  return false;
}

bool ModulePainter::paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
                          const std::function<bool(int64_t)>& before_sheet, std::string* error) const {
  if (const SheetPainter* p = loaded()) return p->paint(fd, look, write, before_sheet, error);
  if (error != nullptr) *error = why_;
  return false;
}

std::optional<Media> ModulePainter::paper(const std::string& name) const {
  if (const SheetPainter* p = loaded()) return p->paper(name);
  return std::nullopt;
}

}  // namespace pagetwin
