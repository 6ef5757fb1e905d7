#include "vexil/chart_xml/axes.h"

#include <cmath>

#include "vexil/chart_xml/number_forms.h"
#include "vexil/xml/access.h"

namespace vexil::chart_xml {
namespace {

bool ends_with_chart(std::string_view local) {
  return local.size() >= 5 && local.substr(local.size() - 5) == "Chart";
}

std::optional<std::string_view> axis_id(const XmlElement* axis) { return child_val(axis, "axId"); }

bool pos_is(const XmlElement* axis, std::string_view a, std::string_view b) {
  const auto pos = child_val(axis, "axPos");
  return pos && (*pos == a || *pos == b);
}

std::optional<double> finite(std::optional<std::string_view> text) {
  const auto v = raw_decimal(text);
  return v && std::isfinite(*v) ? v : std::nullopt;
}

bool gridlines(const XmlElement& axis, std::string_view name) {
  const XmlElement* g = find_child(&axis, name);
  if (!g) return false;
  const XmlElement* ln = find_child(find_child(g, "spPr"), "ln");
  return !(ln && find_child(ln, "noFill"));
}

bool hidden(const XmlElement& axis) {
  if (boolean(child_val(&axis, "delete")) == std::optional<bool>(true)) return true;
  const auto pos = child_val(&axis, "tickLblPos");
  return pos && *pos == "none";
}

std::optional<std::string> axis_title(const XmlElement& axis) {
  const XmlElement* title = find_child(&axis, "title");
  if (!title) return std::nullopt;
  return read_title_text(title).value_or("Axis Title");
}

}  // namespace

ValueAxisMaps build_value_axis_maps(const XmlElement& plot_area) {
  ValueAxisMaps maps;
  for_each_child(plot_area, [&](const XmlElement& e) {
    if (!has_local_name(e, "valAx")) return;
    const auto id = axis_id(&e);
    if (!id) return;
    maps.vertical[*id] = pos_is(&e, "l", "r");
    maps.elements[*id] = &e;
  });
  return maps;
}

std::optional<std::string_view> group_value_axis_id(const ValueAxisMaps& maps,
                                                    const XmlElement& group) {
  std::optional<std::string_view> first;
  for (const auto& node : group.children) {
    const XmlElement* e = node.element();
    if (!e || !has_local_name(*e, "axId")) continue;
    const auto val = attr(e, "val");
    if (!val) continue;
    const auto it = maps.vertical.find(*val);
    if (it == maps.vertical.end()) continue;
    if (it->second) return *val;
    if (!first) first = *val;
  }
  return first;
}

std::vector<std::string_view> group_value_axis_id_list(const ValueAxisMaps& maps,
                                                       const XmlElement& plot_area) {
  std::vector<std::string_view> ids;
  for_each_child(plot_area, [&](const XmlElement& e) {
    if (!ends_with_chart(local_name(e.name))) return;
    if (const auto id = group_value_axis_id(maps, e)) ids.push_back(*id);
  });
  return ids;
}

std::optional<std::string_view> primary_value_axis_id(const ValueAxisMaps& maps,
                                                      const XmlElement& plot_area) {
  const auto ids = group_value_axis_id_list(maps, plot_area);
  for (const auto id : ids) {
    const auto it = maps.elements.find(id);
    const XmlElement* axis = it == maps.elements.end() ? nullptr : it->second;
    const auto crosses = child_val(axis, "crosses");
    if (crosses && *crosses == "max") continue;
    if (pos_is(axis, "t", "r")) continue;
    return id;
  }
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

std::optional<std::string> read_title_text(const XmlElement* title) {
  const XmlElement* tx = find_child(title, "tx");
  if (!tx) return std::nullopt;
  if (const XmlElement* rich = find_child(tx, "rich")) {
    std::string text;
    bool first = true;
    for_each_child(*rich, [&](const XmlElement& p) {
      if (!has_local_name(p, "p")) return;
      if (!first) text.push_back('\n');
      first = false;
      text += xml::xml_text_deep(p);
    });
    return text;
  }
  if (const XmlElement* v = find_descendant(tx, "v")) return xml::xml_text_deep(*v);
  return std::nullopt;
}

std::optional<std::string> series_values_format_code(const XmlElement& ser) {
  const XmlElement* source = find_child(&ser, "val");
  if (!source) source = find_child(&ser, "yVal");
  const XmlElement* cache = find_descendant(source, "numCache");
  const XmlElement* code = find_child(cache, "formatCode");
  if (!code) return std::nullopt;
  return xml::xml_text_deep(*code);
}

std::optional<std::string> read_axis_number_format(const XmlElement& plot_area,
                                                   const XmlElement& axis) {
  const XmlElement* fmt = find_child(&axis, "numFmt");
  const auto linked = attr(fmt, "sourceLinked");
  if (fmt && !(linked && *linked == "1")) {
    const auto code = attr(fmt, "formatCode");
    return code ? std::optional<std::string>(*code) : std::nullopt;
  }
  if (const auto id = axis_id(&axis)) {
    std::optional<std::string> found;
    for (const auto& node : plot_area.children) {
      const XmlElement* child = node.element();
      if (!child || found) continue;
      bool on_axis = false;
      for_each_child(*child, [&](const XmlElement& a) {
        if (has_local_name(a, "axId") && attr(&a, "val") == id) on_axis = true;
      });
      if (!on_axis) continue;
      for (const auto& sn : child->children) {
        const XmlElement* ser = sn.element();
        if (!ser || !has_local_name(*ser, "ser")) continue;
        if (auto code = series_values_format_code(*ser)) {
          found = std::move(code);
          break;
        }
      }
    }
    if (found && !found->empty() && *found != "General") return found;
  }
  if (fmt)
    if (const auto code = attr(fmt, "formatCode")) return std::string(*code);
  return std::nullopt;
}

std::optional<std::string> category_number_format(const XmlElement& plot_area,
                                                  const XmlElement& group, const XmlElement& ser) {
  const XmlElement* source = find_child(&ser, "cat");
  if (!source) source = find_child(&ser, "xVal");
  if (!source) return std::nullopt;
  if (find_descendant(source, "strCache") || find_descendant(source, "strLit")) return std::nullopt;
  const XmlElement* points = find_descendant(source, "numCache");
  if (!points) points = find_descendant(source, "numLit");
  if (!points) return std::nullopt;
  std::optional<std::string> cache_code;
  if (const XmlElement* code = find_child(points, "formatCode")) {
    std::string text = xml::xml_text_deep(*code);
    if (!text.empty() && text != "General") cache_code = std::move(text);
  }
  std::vector<std::string_view> ids;
  for_each_child(group, [&](const XmlElement& a) {
    if (!has_local_name(a, "axId")) return;
    if (const auto v = attr(&a, "val")) ids.push_back(*v);
  });
  const auto named = [&](const XmlElement& axis) {
    const auto id = axis_id(&axis);
    if (!id) return false;
    for (const auto i : ids)
      if (i == *id) return true;
    return false;
  };
  const XmlElement* axis = nullptr;
  for_each_child(plot_area, [&](const XmlElement& e) {
    if (!axis && (has_local_name(e, "catAx") || has_local_name(e, "dateAx")) && named(e)) axis = &e;
  });
  if (!axis)
    for_each_child(plot_area, [&](const XmlElement& e) {
      if (!axis && has_local_name(e, "valAx") && pos_is(&e, "t", "b") && named(e)) axis = &e;
    });
  const XmlElement* fmt = find_child(axis, "numFmt");
  if (!fmt) return cache_code;
  std::optional<std::string> axis_code;
  if (const auto code = attr(fmt, "formatCode"); code && !code->empty())
    axis_code = std::string(*code);
  if (boolean(attr(fmt, "sourceLinked")) == std::optional<bool>(true)) {
    if (cache_code) return cache_code;
    if (axis_code && *axis_code != "General") return axis_code;
    return std::nullopt;
  }
  return axis_code ? axis_code : cache_code;
}

const XmlElement* primary_value_axis_element(const XmlElement& plot_area,
                                             std::optional<std::string_view> primary_id) {
  const XmlElement* by_id = nullptr;
  const XmlElement* by_pos = nullptr;
  const XmlElement* last = nullptr;
  for_each_child(plot_area, [&](const XmlElement& e) {
    if (!has_local_name(e, "valAx")) return;
    if (!by_id && primary_id && axis_id(&e) == primary_id) by_id = &e;
    if (!by_pos && pos_is(&e, "r", "l")) by_pos = &e;
    last = &e;
  });
  return by_id ? by_id : by_pos ? by_pos : last;
}

const XmlElement* category_axis_element(const XmlElement& plot_area) {
  if (const XmlElement* cat = find_child(&plot_area, "catAx")) return cat;
  if (const XmlElement* date = find_child(&plot_area, "dateAx")) return date;
  const XmlElement* found = nullptr;
  for_each_child(plot_area, [&](const XmlElement& e) {
    if (!found && has_local_name(e, "valAx") && !pos_is(&e, "l", "r")) found = &e;
  });
  return found;
}

void read_chart_axes(const XmlElement& plot_area, std::optional<std::string_view> primary_id,
                     ParsedChart& chart) {
  const XmlElement* primary = primary_value_axis_element(plot_area, primary_id);
  if (chart.kind == ParsedChartKind::Mixed) {
    bool any_secondary = false;
    for (const auto& s : chart.series) any_secondary = any_secondary || s.secondary;
    if (any_secondary) {
      const auto primary_key = axis_id(primary);
      const XmlElement* secondary = nullptr;
      for_each_child(plot_area, [&](const XmlElement& e) {
        if (secondary || !has_local_name(e, "valAx") || &e == primary) return;
        const auto key = axis_id(&e);
        if (key ? key == primary_key : !primary_key) return;
        if (pos_is(&e, "r", "l")) secondary = &e;
      });
      if (secondary) {
        ParsedSecondaryAxis& axis = chart.secondary_axis;
        const XmlElement* scaling = find_child(secondary, "scaling");
        axis.min = finite(child_val(scaling, "min"));
        axis.max = finite(child_val(scaling, "max"));
        axis.major_unit = finite(child_val(secondary, "majorUnit"));
        axis.number_format = read_axis_number_format(plot_area, *secondary);
        axis.hidden = hidden(*secondary);
      }
    }
  }
  if (primary) {
    ParsedValueAxis& axis = chart.value_axis;
    axis.major_gridlines = gridlines(*primary, "majorGridlines");
    axis.minor_gridlines = gridlines(*primary, "minorGridlines");
    const XmlElement* scaling = find_child(primary, "scaling");
    axis.min = finite(child_val(scaling, "min"));
    axis.max = finite(child_val(scaling, "max"));
    if (const auto base = finite(child_val(scaling, "logBase")); base && *base >= 2)
      axis.log_base = base;
    axis.major_unit = finite(child_val(primary, "majorUnit"));
    axis.number_format = read_axis_number_format(plot_area, *primary);
    axis.title = axis_title(*primary);
    axis.hidden = hidden(*primary);
  }
  if (const XmlElement* cat = category_axis_element(plot_area)) {
    const auto orientation = child_val(find_child(cat, "scaling"), "orientation");
    chart.category_axis.reversed = orientation && *orientation == "maxMin";
    chart.category_axis.title = axis_title(*cat);
  }
}

}  // namespace vexil::chart_xml
