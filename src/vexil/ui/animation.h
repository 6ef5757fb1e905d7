#pragma once
// Animated values: a value moves linearly from where it is to a new target over a duration
// (0.12 s by default), on the context's injected clock; while it moves the frame asks for a
// repaint. The first value an id sees is taken at once.

#include "vexil/ui/context.h"

namespace vexil::ui {

inline constexpr float kAnimationTime = 0.12f;  // seconds

// The value of `id` this frame, heading for `target`. A duration that is not positive (or NaN)
// jumps at once; a NaN target is taken as it is.
float animate_value(Context& ctx, Id id, float target, float duration = kAnimationTime);
// 0 for false, 1 for true, animated between them.
float animate_bool(Context& ctx, Id id, bool on, float duration = kAnimationTime);

}  // namespace vexil::ui
