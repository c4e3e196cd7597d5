// The one entry of the renderer's module (print/sheet_module.h).
#include "print/sheet_module.h"
#include "print/sheet_painter.h"

extern "C" __attribute__((visibility("default"))) const pagetwin::SheetPainter* pagetwin_sheet_painter() {
  static const pagetwin::RendererPainter painter;
  return &painter;
}
