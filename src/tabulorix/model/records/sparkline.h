#pragma once
// Sparklines.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tabulorix/core/references.h"
#include "tabulorix/model/color.h"
#include "tabulorix/model/records/anchor.h"

namespace tabulorix::model {

enum class SparklineKind : std::uint8_t { Line, Column, WinLoss };

struct Sparkline {
  core::CellRef cell;
  std::string source;  // formula text evaluated as if in `cell`
  SparklineKind kind = SparklineKind::Line;
  Color color;
  bool markers = false;
  bool operator==(const Sparkline&) const = default;
};

}  // namespace tabulorix::model
