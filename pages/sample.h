// The sample: the first 264 lines of the input, each entry empty or owning a copy of
// one line exactly as the line reader delivered it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "pages/page_geometry.h"

namespace pagetwin {

inline constexpr int sample_size = 4 * page_length;  // 264 lines: four pages

struct Sample {
  std::array<std::optional<std::string>, sample_size> entries{};
};

}  // namespace pagetwin
