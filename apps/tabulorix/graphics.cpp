#include "graphics.h"

#include <fmt/format.h>

#include "base/log.h"

namespace tabulorix::app {

namespace {
constexpr std::string_view kTarget = "tabulorix::graphics";
std::string_view device_name(DeviceType t) {
  switch (t) {
    case DeviceType::IntegratedGpu:
      return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
      return "DiscreteGpu";
    case DeviceType::VirtualGpu:
      return "VirtualGpu";
    case DeviceType::Cpu:
      return "Cpu";
    default:
      return "Other";
  }
}
}  // namespace

std::string backend_set_text(BackendSet set) {
  if (set.dx12 && set.gl) return "DX12 | GL";
  if (set.dx12) return "DX12";
  if (set.gl) return "GL";
  return "(none)";
}

std::optional<BackendSet> parse_backend_set(std::string_view text) {
  BackendSet set;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t comma = std::min(text.find(',', pos), text.size());
    std::string part;
    for (char c : text.substr(pos, comma - pos))
      if (c != ' ') part += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    pos = comma + 1;
    if (part == "gl" || part == "opengl")
      set.gl = true;
    else if (part == "dx12")
      set.dx12 = true;
    else
      return std::nullopt;
  }
  return set;
}

BackendSet decide_backends(const std::vector<AdapterVerdict>& adapters) {
  bool all_cpu = !adapters.empty();
  for (const AdapterVerdict& a : adapters) {
    if (a.type != DeviceType::Cpu && a.limits_ok) return {true, false};
    all_cpu = all_cpu && a.type == DeviceType::Cpu;
  }
  if (all_cpu) return {true, true};
  return {false, true};
}

BackendSet choose_backends(std::optional<BackendSet> override_set,
                           const std::vector<AdapterVerdict>& adapters) {
  if (override_set) {
    base::log_info(kTarget, fmt::format("graphics: TABULORIX_BACKENDS forces backends {}",
                                        backend_set_text(*override_set)));
    return *override_set;
  }
  const BackendSet set = decide_backends(adapters);
  std::string verdicts;
  for (const AdapterVerdict& a : adapters)
    verdicts +=
        fmt::format("{}({}, {})", verdicts.empty() ? "" : ", ", a.limits_ok, device_name(a.type));
  base::log_info(kTarget, fmt::format("graphics: {} DirectX 12 adapter(s) [{}], backends {}",
                                      adapters.size(), verdicts, backend_set_text(set)));
  return set;
}

BackendSet other_backend_set(BackendSet set) { return {set.gl, set.dx12}; }

}  // namespace tabulorix::app
