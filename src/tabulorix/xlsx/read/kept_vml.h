#pragma once
// Shape-id blocks of the legacy drawings an opened package keeps: the package writer numbers the
// shapes it adds after the blocks the kept drawings already use, so no two shapes share an id.

#include <cstdint>
#include <string_view>

#include "tabulorix/model/passthrough.h"

namespace tabulorix::xlsx {

// The largest block (shape number / 1024) named by the text's "_x0000_s" shape ids and by the
// data lists of its idmap elements; 0 when there is none.
std::uint64_t kept_vml_max_id_block(std::string_view vml);

// The larger of `running_max` and the block of a kept legacy drawing; other parts leave it.
std::uint64_t fold_kept_vml_id_block(std::uint64_t running_max, const model::PassthroughPart& part);

}  // namespace tabulorix::xlsx
