#pragma once
// The graphics back-end choice: which of DirectX 12 and OpenGL the renderer may use. This
// platform has no DirectX 12 adapters, so the probe finds none and the choice is OpenGL alone;
// start-up retries once on the other set when the renderer fails before the window exists.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tabulorix::app {

struct BackendSet {
  bool dx12 = false;
  bool gl = false;
  friend bool operator==(const BackendSet&, const BackendSet&) = default;
};
// "DX12", "GL", "DX12 | GL" or "(none)".
std::string backend_set_text(BackendSet set);
// "gl", "dx12", "dx12,gl" (any order, case-insensitive); none for an empty or unknown text.
std::optional<BackendSet> parse_backend_set(std::string_view text);

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
struct AdapterVerdict {
  bool limits_ok = false;
  DeviceType type = DeviceType::Other;
};
// A hardware adapter that meets the limits: DirectX 12 alone; only software adapters: both;
// else OpenGL alone.
BackendSet decide_backends(const std::vector<AdapterVerdict>& adapters);
// The override when given (logged), else the probe's decision (logged).
BackendSet choose_backends(std::optional<BackendSet> override_set,
                           const std::vector<AdapterVerdict>& adapters);
// The set a second run takes: DirectX 12 and OpenGL swapped.
BackendSet other_backend_set(BackendSet set);

}  // namespace tabulorix::app
