#include "tabulorix/interface/frame/windows.h"

#include <algorithm>
#include <cmath>

#include "tabulorix/engine/document.h"
#include "tabulorix/engine/windows.h"
#include "tabulorix/interface/frame/release_channel.h"
#include "tabulorix/interface/frame/routing.h"

namespace tabulorix::interface {

using namespace vexil::ui;
namespace json = base::json;

std::vector<Rect> cascade_window_rects(std::size_t n, Rect area, Vec2 size, Pos2 start) {
  std::vector<Rect> out;
  Pos2 prev = start;
  for (std::size_t i = 0; i < n; ++i) {
    auto axis = [](float p, float lo, float extent, float len) {
      const float candidate = p + 28.0f;
      return candidate >= lo && candidate + len <= lo + extent ? candidate : lo;
    };
    const Pos2 pos{axis(prev.x, area.min.x, area.width(), size.x),
                   axis(prev.y, area.min.y, area.height(), size.y)};
    out.push_back(Rect::from_min_size(pos, size));
    prev = pos;
  }
  return out;
}

std::vector<Rect> tile_window_rects(std::size_t n, Rect area, std::size_t columns, std::size_t rows,
                                    float row_height) {
  std::vector<Rect> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = i / columns, c = i % columns;
    const std::size_t in_row = r + 1 == rows ? n - columns * r : columns;
    const float w = area.width() / static_cast<float>(in_row);
    out.push_back(Rect::from_min_size(
        {area.min.x + static_cast<float>(c) * w, area.min.y + static_cast<float>(r) * row_height},
        {w, row_height}));
  }
  return out;
}

std::vector<Rect> arrange_window_rects(std::string_view mode, std::size_t n, Rect area) {
  std::vector<Rect> out;
  if (n == 0) return out;
  const float fn = static_cast<float>(n);
  if (mode == "vertical") {
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(
          Rect::from_min_size({area.min.x + static_cast<float>(i) * area.width() / fn, area.min.y},
                              {area.width() / fn, area.height()}));
  } else if (mode == "horizontal") {
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(
          Rect::from_min_size({area.min.x, area.min.y + static_cast<float>(i) * area.height() / fn},
                              {area.width(), area.height() / fn}));
  } else if (mode == "cascade") {
    const float steps = static_cast<float>(n - 1) * 28.0f;
    const Vec2 size{std::max(area.width() - steps, area.width() * 0.5f),
                    std::max(area.height() - steps, area.height() * 0.5f)};
    out = cascade_window_rects(n, area, size, area.min - Vec2{28.0f, 28.0f});
  } else {
    const std::size_t columns =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::sqrt(double(n)))));
    const std::size_t rows = (n + columns - 1) / columns;
    out = tile_window_rects(n, area, columns, rows, area.height() / static_cast<float>(rows));
  }
  return out;
}

std::string window_title_for(const UiApp& app, std::uint64_t window_id) {
  std::string text = engine::window_title(app.engine, window_id).value_or("");
  for (const auto& w : app.engine.windows)
    if (w.id == window_id)
      if (const engine::Document* d = engine::find_document(app.engine, w.document);
          d && engine::document_modified(*d))
        text += " \u2014 Edited";
  if (is_nightly()) return text + " \u2014 " + std::string(product_name());
  return text + " - " + std::string(product_name());
}

std::vector<std::uint64_t> visible_window_ids(const std::vector<engine::DocWindow>& windows) {
  std::vector<std::uint64_t> out;
  for (const auto& w : windows)
    if (!w.hidden) out.push_back(w.id);
  return out;
}

std::vector<std::uint64_t> stale_window_keys(const std::vector<ChromeWindow>& table,
                                             const std::vector<std::uint64_t>& ids) {
  std::vector<std::uint64_t> out;
  for (const ChromeWindow& w : table)
    if (std::find(ids.begin(), ids.end(), w.engine_window) == ids.end()) out.push_back(w.id);
  return out;
}

std::vector<std::uint64_t> extra_window_keys(const std::vector<ChromeWindow>& table,
                                             std::uint64_t main_key) {
  std::vector<std::uint64_t> out;
  for (const ChromeWindow& w : table)
    if (w.id != main_key) out.push_back(w.id);
  return out;
}

std::vector<std::uint64_t> arranged_window_keys(const std::vector<std::uint64_t>& ids,
                                                const std::vector<std::uint64_t>& order,
                                                const std::vector<ChromeWindow>& table) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t id : ids)
    for (std::uint64_t key : order) {
      auto it = std::find_if(table.begin(), table.end(),
                             [&](const ChromeWindow& w) { return w.id == key; });
      if (it != table.end() && it->engine_window == id) {
        out.push_back(key);
        break;
      }
    }
  return out;
}

namespace {

std::uint64_t next_chrome_id() {
  static std::uint64_t counter = 0;
  ++counter;
  return counter == 0 ? UINT64_MAX : counter;
}

ChromeWindow* find_key(WindowChrome& chrome, std::uint64_t key) {
  for (ChromeWindow& w : chrome.windows)
    if (w.id == key) return &w;
  return nullptr;
}

void to_front(std::vector<std::uint64_t>& order, std::uint64_t key) {
  std::erase(order, key);
  order.insert(order.begin(), key);
}

std::optional<std::uint64_t> key_of_engine_window(const WindowChrome& chrome,
                                                  std::optional<std::uint64_t> engine_window) {
  if (!engine_window) return std::nullopt;
  for (std::uint64_t key : chrome.recent)
    for (const ChromeWindow& w : chrome.windows)
      if (w.id == key && w.engine_window == *engine_window) return key;
  return std::nullopt;
}

void make_main(WindowChrome& chrome, Context& ctx, std::uint64_t key) {
  chrome.main = key;
  chrome.states[key] = ChromeWindowState{};
  const ChromeWindow* w = find_key(chrome, key);
  if (w && w->outer)
    ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::OuterPosition{w->outer->min});
  if (auto it = chrome.states.find(key); it != chrome.states.end() && it->second.inner_size)
    ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::InnerSize{*it->second.inner_size});
  ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Focus{});
}

}  // namespace

WindowChrome new_window_chrome(ViewportBuilder base) {
  WindowChrome c;
  c.base = std::move(base);
  return c;
}

ViewportId window_viewport_id(const WindowChrome& chrome, std::uint64_t key) {
  if (key == chrome.main) return ViewportId::ROOT;
  return ViewportId(Id::from_source("vexil_window").with(key));
}

void sync_windows_with_documents(WindowChrome& chrome, UiApp& app, Context& ctx) {
  std::vector<std::uint64_t> ids = visible_window_ids(app.engine.windows);
  if (ids.empty() && app.engine.active_window) ids.push_back(*app.engine.active_window);
  const auto stale = stale_window_keys(chrome.windows, ids);
  bool main_removed = false;
  for (std::uint64_t key : stale) {
    std::erase_if(chrome.windows, [&](const ChromeWindow& w) { return w.id == key; });
    std::erase(chrome.recent, key);
    main_removed = main_removed || key == chrome.main;
  }
  if (main_removed) {
    chrome.main = 0;
    if (auto key = key_of_engine_window(chrome, app.engine.active_window))
      make_main(chrome, ctx, *key);
    else if (!chrome.recent.empty())
      make_main(chrome, ctx, chrome.recent.front());
  }
  for (std::uint64_t id : ids) {
    const bool known = std::any_of(chrome.windows.begin(), chrome.windows.end(),
                                   [&](const ChromeWindow& w) { return w.engine_window == id; });
    if (known) continue;
    const std::uint64_t key = next_chrome_id();
    chrome.windows.push_back({key, id, std::nullopt});
    chrome.recent.insert(chrome.recent.begin(), key);
  }
  if (chrome.main == 0 && !chrome.recent.empty()) make_main(chrome, ctx, chrome.recent.front());
  if (!chrome.windows.empty()) {
    if (chrome.root_hidden) {
      ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Visible{true});
      ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Focus{});
      chrome.root_hidden = false;
    }
    if (auto key = key_of_engine_window(chrome, app.engine.active_window);
        key && chrome.recent.front() != *key) {
      to_front(chrome.recent, *key);
      ctx.send_viewport_cmd_to(window_viewport_id(chrome, *key), viewport_command::Focus{});
    }
    if (app.raise_front_window) {
      app.raise_front_window = false;
      const ViewportId front = window_viewport_id(chrome, chrome.recent.front());
      ctx.send_viewport_cmd_to(front, viewport_command::Visible{true});
      ctx.send_viewport_cmd_to(front, viewport_command::Minimized{false});
      ctx.send_viewport_cmd_to(front, viewport_command::Focus{});
    }
    return;
  }
  if (chrome.close_with_last_window) {
    if (!app.close_confirmed) {
      app.close_confirmed = true;
      ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Close{});
    }
  } else if (!chrome.root_hidden) {
    ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Visible{false});
    chrome.root_hidden = true;
  }
}

std::optional<Rect> best_monitor_rect(const MonitorProvider& provider, Rect rect,
                                      float pixels_per_point) {
  if (!provider) return std::nullopt;
  const float ppp =
      std::isnormal(pixels_per_point) && pixels_per_point > 0 ? pixels_per_point : 1.0f;
  const Rect px = Rect::from_min_max(Pos2{rect.min.x * ppp, rect.min.y * ppp},
                                     Pos2{rect.max.x * ppp, rect.max.y * ppp});
  std::optional<Rect> best;
  float best_area = -1, best_gap = 0;
  for (const Rect& m : provider()) {
    const Rect overlap = m.intersect(px);
    const float area = overlap.is_positive() ? overlap.width() * overlap.height() : 0.0f;
    const float gx = std::max({0.0f, m.min.x - px.max.x, px.min.x - m.max.x});
    const float gy = std::max({0.0f, m.min.y - px.max.y, px.min.y - m.max.y});
    const float gap = gx * gx + gy * gy;
    if (!best || area > best_area || (area == best_area && gap < best_gap)) {
      best = m;
      best_area = area;
      best_gap = gap;
    }
  }
  if (!best) return std::nullopt;
  return Rect::from_min_max(Pos2{best->min.x / ppp, best->min.y / ppp},
                            Pos2{best->max.x / ppp, best->max.y / ppp});
}

std::optional<Pos2> place_new_window(const WindowChrome& chrome, std::uint64_t key,
                                     Vec2 builder_size) {
  const ChromeWindow* ref = nullptr;
  for (std::uint64_t k : chrome.recent) {
    if (k == key) continue;
    for (const ChromeWindow& w : chrome.windows)
      if (w.id == k && w.outer) ref = &w;
    if (ref) break;
  }
  if (!ref) return std::nullopt;
  const Rect r = *ref->outer;
  const auto st = chrome.states.find(ref->id);
  const ChromeWindowState* state = st == chrome.states.end() ? nullptr : &st->second;
  Vec2 size = r.size();
  if (builder_size.x > 0 && builder_size.y > 0) {
    size = builder_size;
    if (state && state->inner_size) size = size + (r.size() - *state->inner_size);
  }
  std::optional<Rect> area = chrome.work_area;
  if (!area)
    area = best_monitor_rect(chrome.monitor_provider, r, state ? state->pixels_per_point : 1.0f);
  if (!area && state && state->monitor_size) {
    const Vec2 m = *state->monitor_size;
    const float left = m.x > 0 ? std::floor((r.min.x + 16) / m.x) * m.x : 0;
    const float top = m.y > 0 ? std::floor((r.min.y + 16) / m.y) * m.y : 0;
    area = Rect::from_min_size({left, top}, m);
  }
  if (!area) return std::nullopt;
  const float step = chrome.cascade_offset;
  auto axis = [&](float ref_pos, float lo, float hi, float len) {
    const float p = ref_pos + step;
    return lo <= ref_pos && p + len <= hi ? p : lo;
  };
  return Pos2{axis(r.min.x, area->min.x, area->max.x, size.x),
              axis(r.min.y, area->min.y, area->max.y, size.y)};
}

namespace {

struct Recorded {
  std::vector<std::uint64_t> close_requests;
};

void record_window(WindowChrome& chrome, std::uint64_t key, Context& ctx, Recorded& rec) {
  const auto& vps = ctx.input().raw().viewports;
  auto it = vps.find(ctx.viewport_id());
  if (it == vps.end()) return;
  const ViewportInfo& info = it->second;
  ChromeWindow* w = find_key(chrome, key);
  if (!w) return;
  if (info.outer_rect) w->outer = info.outer_rect;
  ChromeWindowState& st = chrome.states[key];
  if (info.inner_rect) st.inner_size = info.inner_rect->size();
  if (info.monitor_size) st.monitor_size = info.monitor_size;
  if (info.native_pixels_per_point)
    st.pixels_per_point = *info.native_pixels_per_point * ctx.zoom_factor();
  if (info.focused && !st.focused) to_front(chrome.recent, key);
  st.focused = info.focused;
  if (info.close_requested) rec.close_requests.push_back(key);
}

void draw_window(UiApp& app, std::uint64_t engine_window, Context& ctx, const FrameEnv& env) {
  engine::activate_window(app.engine, engine_window, false);
  app_ui(app, ctx, env);
}

}  // namespace

void window_chrome(WindowChrome& chrome, UiApp& app, Context& ctx, const FrameEnv& env) {
  sync_windows_with_documents(chrome, app, ctx);
  for (auto it = chrome.states.begin(); it != chrome.states.end();)
    it = find_key(chrome, it->first) ? std::next(it) : chrome.states.erase(it);
  const std::uint64_t front_at_start = chrome.recent.empty() ? 0 : chrome.recent.front();
  Recorded rec;
  if (ChromeWindow* main = find_key(chrome, chrome.main)) {
    const std::uint64_t key = main->id;
    const std::string title = window_title_for(app, main->engine_window);
    ChromeWindowState& st = chrome.states[key];
    if (st.last_title != title) {
      ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::Title{title});
      st.last_title = title;
    }
    draw_window(app, main->engine_window, ctx, env);
    record_window(chrome, key, ctx, rec);
  } else {
    app_ui(app, ctx, env);
  }
  for (std::uint64_t key : extra_window_keys(chrome.windows, chrome.main)) {
    ChromeWindow* w = find_key(chrome, key);
    if (!w) continue;
    const std::uint64_t engine_window = w->engine_window;
    ViewportBuilder b = chrome.base;
    b.title = window_title_for(app, engine_window);
    ChromeWindowState& st = chrome.states[key];
    if (!st.position) st.position = place_new_window(chrome, key, b.inner_size);
    b.position = chrome.states[key].position;
    ctx.show_viewport_immediate(window_viewport_id(chrome, key), b, [&](Context& c) {
      draw_window(app, engine_window, c, env);
      record_window(chrome, key, c, rec);
    });
  }
  bool closed_something = false;
  for (std::uint64_t key : rec.close_requests) {
    if (app.close_confirmed) break;
    const ChromeWindow* w = find_key(chrome, key);
    if (!w) continue;
    // The last window of the application closes through the quit path of the frame logic
    // (which asks about unsaved work); any other window becomes "window.close".
    if (key == chrome.main && visible_window_ids(app.engine.windows).size() <= 1) continue;
    if (key == chrome.main)
      ctx.send_viewport_cmd_to(ViewportId::ROOT, viewport_command::CancelClose{});
    engine::activate_window(app.engine, w->engine_window, true);
    json::Object p;
    p.set("window", json::Value::u64(w->engine_window));
    run_command(app, "window.close", json::Value(std::move(p)));
    closed_something = true;
  }
  if (!closed_something && !chrome.recent.empty()) {
    const std::uint64_t front = chrome.recent.front();
    if (front != front_at_start && find_key(chrome, front_at_start))
      engine::activate_window(app.engine, find_key(chrome, front_at_start)->engine_window, true);
    if (const ChromeWindow* w = find_key(chrome, front))
      engine::activate_window(app.engine, w->engine_window, true);
  }
  sync_windows_with_documents(chrome, app, ctx);
}

}  // namespace tabulorix::interface
