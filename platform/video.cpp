/*
 * Blanks screen rectangles through put(), which drops cells off the screen.
 */
#include "platform/video.h"

namespace pagetwin {

// All four edges are inclusive; bottom < top or right < left writes nothing.
void VideoMemory::blank(int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) put(r, c, Cell{' ', attr});
}

}  // namespace pagetwin
