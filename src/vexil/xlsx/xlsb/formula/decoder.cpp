#include "vexil/xlsx/xlsb/formula/decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "base/unicode.h"
#include "vexil/xlsx/xlsb/fields.h"
#include "vexil/xlsx/xlsb/formula/functions.h"
#include "vexil/xlsx/xlsb/formula/references.h"

namespace vexil::xlsx {
namespace {

using K = XlsbExpr::Kind;

constexpr XlsbReason kTruncated = "truncated formula";
constexpr XlsbReason kOperandMissing = "malformed formula (operand missing)";

std::uint32_t sat_add(std::uint32_t a, std::uint32_t b) {
  std::uint32_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? UINT32_MAX : r;
}

std::uint16_t rd16(XlsbBytes b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t rd32(XlsbBytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint64_t rd64(XlsbBytes b, std::size_t at) {
  return std::uint64_t{rd32(b, at)} | (std::uint64_t{rd32(b, at + 4)} << 32);
}

std::expected<std::uint8_t, XlsbReason> error_constant(std::uint8_t byte) {
  auto code = xlsb_error_code_kind(byte);
  if (!code) return std::unexpected("unknown error constant");
  return *code;
}

const XlsbExpr& unwrap(const XlsbExpr& node) {
  return node.kind == K::Spaced ? node.children[0] : node;
}

int binary_precedence(std::uint8_t op) {
  switch (static_cast<XlsbBinaryOp>(op)) {
    case XlsbBinaryOp::Eq:
    case XlsbBinaryOp::Ne:
    case XlsbBinaryOp::Lt:
    case XlsbBinaryOp::Gt:
    case XlsbBinaryOp::Le:
    case XlsbBinaryOp::Ge:
      return 10;
    case XlsbBinaryOp::Concat:
      return 20;
    case XlsbBinaryOp::Add:
    case XlsbBinaryOp::Sub:
      return 30;
    case XlsbBinaryOp::Mul:
    case XlsbBinaryOp::Div:
      return 40;
    case XlsbBinaryOp::Pow:
      return 50;
    case XlsbBinaryOp::Union:
      return 80;
    case XlsbBinaryOp::Intersect:
      return 85;
    case XlsbBinaryOp::Range:
      return 90;
  }
  return 0;
}

// Precedence of an operand that is an operator node; none for every other node.
std::optional<int> operator_precedence(const XlsbExpr& node) {
  if (node.kind == K::Binary) return binary_precedence(node.op);
  if (node.kind == K::Unary)
    return node.op == static_cast<std::uint8_t>(XlsbUnaryOp::Percent) ? 70 : 60;
  return std::nullopt;
}

void parenthesize(XlsbExpr& node, bool inside_call_arguments);

class Decoder {
 public:
  Decoder(XlsbBytes tokens, XlsbBytes extra, const XlsbFormulaContext& context,
          const XlsbFormulaOrigin& origin, std::vector<std::uint32_t>& used)
      : t_(tokens), extra_(extra), ctx_(context), origin_(origin), used_(used) {}

  std::expected<XlsbExpr, XlsbReason> run() {
    if (t_.size() > kXlsbMaxFormulaTokens) return std::unexpected("formula too long");
    stack_.reserve(8);
    while (pos_ < t_.size()) {
      if (auto ok = step(); !ok) return std::unexpected(ok.error());
      if (stack_.size() > kXlsbMaxOperands) return std::unexpected("formula too complex");
    }
    if (stack_.empty()) return std::unexpected(kOperandMissing);
    if (stack_.size() > 1) return std::unexpected("malformed formula (unused operands)");
    XlsbExpr root = std::move(stack_.back().node);
    parenthesize(root, false);
    return root;
  }

 private:
  bool need(std::size_t size) const { return t_.size() - pos_ >= size; }

  std::expected<void, XlsbReason> push(std::uint32_t base, XlsbExpr node) {
    return xlsb_push_operand(stack_, base, std::move(node));
  }
  std::expected<void, XlsbReason> push_leaf(XlsbExpr node) { return push(0, std::move(node)); }

  std::expected<XlsbOperand, XlsbReason> pop() {
    if (stack_.empty()) return std::unexpected(kOperandMissing);
    XlsbOperand top = std::move(stack_.back());
    stack_.pop_back();
    return top;
  }

  std::string take(std::string& pending) { return std::exchange(pending, std::string()); }

  std::expected<std::string, XlsbReason> utf16(XlsbBytes bytes) {
    std::string out;
    if (!xlsb_utf16le_to_utf8(bytes, out)) return std::unexpected("invalid text constant");
    return out;
  }

  std::expected<void, XlsbReason> step();
  std::expected<void, XlsbReason> attribute();
  std::expected<void, XlsbReason> binary(std::uint8_t id);
  std::expected<void, XlsbReason> call(std::string name, std::size_t count, bool by_name);
  std::expected<void, XlsbReason> array();
  std::expected<void, XlsbReason> operand_token(std::uint8_t id);

  XlsbBytes t_;
  XlsbBytes extra_;
  const XlsbFormulaContext& ctx_;
  const XlsbFormulaOrigin& origin_;
  std::vector<std::uint32_t>& used_;
  std::vector<XlsbOperand> stack_;
  std::size_t pos_ = 0;
  std::size_t extra_pos_ = 0;
  std::uint64_t array_budget_ = kXlsbArrayBudget;
  std::string ws_operand_;  // A: before an operand
  std::string ws_open_;     // B: before "("
  std::string ws_close_;    // C: before ")"
};

std::expected<void, XlsbReason> Decoder::step() {
  const std::uint8_t raw = t_[pos_];
  const std::uint8_t id = (raw & 0x60) ? static_cast<std::uint8_t>((raw & 0x1F) | 0x20) : raw;
  switch (id) {
    case 0x01:
      return std::unexpected("the shared or array formula form");
    case 0x02:
      return std::unexpected("what-if data tables");
    case 0x19:
      return attribute();
    case 0x21: {  // PtgFunc
      if (!need(3)) return std::unexpected(kTruncated);
      const std::uint16_t number = rd16(t_, pos_ + 1);
      pos_ += 3;
      const auto f = xlsb_builtin_function(number);
      if (!f) return std::unexpected("unknown function");
      if (f->fixed_args >= 128) return std::unexpected("unknown function argument count");
      return call(std::string(f->name), f->fixed_args, false);
    }
    case 0x22: {  // PtgFuncVar
      if (!need(4)) return std::unexpected(kTruncated);
      const std::uint8_t count = t_[pos_ + 1];
      const std::uint16_t number = rd16(t_, pos_ + 2);
      pos_ += 4;
      if (number & 0x8000) return std::unexpected("macro sheet commands");
      if (stack_.size() < count) return std::unexpected("malformed formula (argument missing)");
      if (number == 255) return call(std::string(), count, true);
      const auto f = xlsb_builtin_function(number);
      if (!f) return std::unexpected("unknown function");
      return call(std::string(f->name), count, false);
    }
    case 0x26: {  // PtgMemArea: its subexpression follows; skip the cached areas
      if (!need(7)) return std::unexpected(kTruncated);
      pos_ += 7;
      if (extra_.size() - extra_pos_ < 4) return std::unexpected(kTruncated);
      const std::uint64_t count = rd32(extra_, extra_pos_);
      extra_pos_ += 4;
      if ((extra_.size() - extra_pos_) / 16 < count) return std::unexpected(kTruncated);
      extra_pos_ += static_cast<std::size_t>(count * 16);
      return {};
    }
    case 0x27:
    case 0x28:
      if (!need(7)) return std::unexpected(kTruncated);
      pos_ += 7;
      return {};
    case 0x29:
      if (!need(3)) return std::unexpected(kTruncated);
      pos_ += 3;
      return {};
    default:
      break;
  }
  if (id >= 0x03 && id <= 0x15) {
    ++pos_;
    return binary(id);
  }
  if (auto ok = operand_token(id); !ok) return ok;
  // Whitespace recorded before an operand belongs to the operand just pushed.
  if (!ws_operand_.empty()) {
    XlsbOperand top = std::move(stack_.back());
    stack_.pop_back();
    return push(top.depth, xlsb_with_leading_space(std::move(top.node), take(ws_operand_)));
  }
  return {};
}

std::expected<void, XlsbReason> Decoder::attribute() {
  if (!need(4)) return std::unexpected(kTruncated);
  const std::uint8_t bits = t_[pos_ + 1];
  if (bits & 0x04) {
    const std::size_t k = rd16(t_, pos_ + 2);
    if (!need(6 + 2 * k)) return std::unexpected(kTruncated);
    pos_ += 6 + 2 * k;
    return {};
  }
  const std::uint8_t type = t_[pos_ + 2];
  const std::uint8_t count = t_[pos_ + 3];
  pos_ += 4;
  if (bits & 0x40) {
    if (type > 6) return std::unexpected("unknown spacing in a formula");
    const char c = (type == 1 || type == 3 || type == 5) ? '\n' : ' ';
    std::string& target =
        (type <= 1 || type == 6) ? ws_operand_ : (type <= 3 ? ws_open_ : ws_close_);
    target.append(count, c);
  }
  if (bits & 0x10) {
    auto x = pop();
    if (!x) return std::unexpected(x.error());
    std::vector<XlsbExpr> args;
    args.push_back(std::move(x->node));
    xlsb_args_with_closing_space(args, take(ws_close_));
    XlsbExpr sum =
        xlsb_with_leading_space(XlsbExpr::call("SUM", std::move(args)), take(ws_operand_));
    return push(sat_add(x->depth, 1), std::move(sum));
  }
  return {};
}

std::expected<void, XlsbReason> Decoder::binary(std::uint8_t id) {
  if (id == 0x12 || id == 0x13) {
    auto x = pop();
    if (!x) return std::unexpected(x.error());
    XlsbExpr u =
        XlsbExpr::unary(id == 0x12 ? XlsbUnaryOp::Plus : XlsbUnaryOp::Minus, std::move(x->node));
    return push(x->depth, xlsb_with_leading_space(std::move(u), take(ws_operand_)));
  }
  if (id == 0x14) {
    auto x = pop();
    if (!x) return std::unexpected(x.error());
    const bool spaced = !ws_operand_.empty();
    XlsbExpr inner = xlsb_with_trailing_space(std::move(x->node), take(ws_operand_));
    return push(sat_add(x->depth, spaced ? 1 : 0),
                XlsbExpr::unary(XlsbUnaryOp::Percent, std::move(inner)));
  }
  if (id == 0x15) {
    auto x = pop();
    if (!x) return std::unexpected(x.error());
    const bool spaced = !ws_close_.empty();
    XlsbExpr inner = xlsb_with_trailing_space(std::move(x->node), take(ws_close_));
    std::string lead = take(ws_open_);
    lead += take(ws_operand_);
    return push(sat_add(x->depth, spaced ? 1 : 0),
                xlsb_with_leading_space(XlsbExpr::paren(std::move(inner)), lead));
  }
  auto right = pop();
  if (!right) return std::unexpected(right.error());
  auto left = pop();
  if (!left) return std::unexpected(left.error());
  static constexpr XlsbBinaryOp kOps[] = {
      XlsbBinaryOp::Add,       XlsbBinaryOp::Sub,    XlsbBinaryOp::Mul,  XlsbBinaryOp::Div,
      XlsbBinaryOp::Pow,       XlsbBinaryOp::Concat, XlsbBinaryOp::Lt,   XlsbBinaryOp::Le,
      XlsbBinaryOp::Eq,        XlsbBinaryOp::Ge,     XlsbBinaryOp::Gt,   XlsbBinaryOp::Ne,
      XlsbBinaryOp::Intersect, XlsbBinaryOp::Union,  XlsbBinaryOp::Range};
  const bool spaced = !ws_operand_.empty();
  XlsbExpr l = xlsb_with_trailing_space(std::move(left->node), take(ws_operand_));
  const std::uint32_t base = sat_add(std::max(left->depth, right->depth), spaced ? 1 : 0);
  return push(base, XlsbExpr::binary(kOps[id - 0x03], std::move(l), std::move(right->node)));
}

std::expected<void, XlsbReason> Decoder::call(std::string name, std::size_t count, bool by_name) {
  if (stack_.size() < count) return std::unexpected("malformed formula (argument missing)");
  std::vector<XlsbExpr> args;
  args.reserve(count);
  std::uint32_t deepest = 0;
  for (std::size_t i = stack_.size() - count; i < stack_.size(); ++i) {
    deepest = std::max(deepest, stack_[i].depth);
    args.push_back(std::move(stack_[i].node));
  }
  stack_.resize(stack_.size() - count);
  if (by_name) {
    if (args.empty()) return std::unexpected("malformed function call");
    XlsbExpr first = std::move(args.front());
    args.erase(args.begin());
    if (first.kind == K::Spaced) {
      std::string lead = std::move(first.text);
      XlsbExpr inner = std::move(first.children[0]);
      first = std::move(inner);
      if (!args.empty()) args.front() = xlsb_with_leading_space(std::move(args.front()), lead);
    }
    if (first.kind != K::Name) return std::unexpected("function call through an expression");
    name = std::move(first.text);
    const std::size_t dot = name.rfind('.');
    const std::string_view last_part =
        dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
    if (base::ascii_eq_ignore_case(last_part, "py") &&
        (args.empty() || !xlsb_is_text_expr(args.front())))
      return std::unexpected("Python code stored outside the cell");
    name = xlsb_future_function_name(std::move(name));
  }
  xlsb_args_with_closing_space(args, take(ws_close_));
  const std::uint32_t base = count == 0 ? 1 : sat_add(deepest, 1);
  return push(base, xlsb_with_leading_space(XlsbExpr::call(std::move(name), std::move(args)),
                                            take(ws_operand_)));
}

std::expected<void, XlsbReason> Decoder::array() {
  if (extra_.size() - extra_pos_ < 8) return std::unexpected(kTruncated);
  const std::uint64_t rows = rd32(extra_, extra_pos_);
  const std::uint64_t cols = rd32(extra_, extra_pos_ + 4);
  extra_pos_ += 8;
  const std::uint64_t cells = rows * cols;
  if (cells == 0) return std::unexpected("empty array constant");
  if (cells > array_budget_) return std::unexpected("array constants too large");
  array_budget_ -= cells;
  XlsbExpr node;
  node.kind = K::Array;
  node.rows.resize(static_cast<std::size_t>(rows));
  for (auto& row : node.rows) {
    row.reserve(static_cast<std::size_t>(cols));
    for (std::uint64_t c = 0; c < cols; ++c) {
      if (extra_pos_ >= extra_.size()) return std::unexpected(kTruncated);
      const std::uint8_t type = extra_[extra_pos_++];
      const std::size_t left = extra_.size() - extra_pos_;
      switch (type) {
        case 0x00: {
          if (left < 8) return std::unexpected(kTruncated);
          const double v = std::bit_cast<double>(rd64(extra_, extra_pos_));
          extra_pos_ += 8;
          if (!std::isfinite(v)) return std::unexpected("invalid number constant");
          row.push_back(XlsbExpr::number_of(v));
          break;
        }
        case 0x01: {
          if (left < 2) return std::unexpected(kTruncated);
          const std::size_t n = rd16(extra_, extra_pos_);
          extra_pos_ += 2;
          if (n > 255) return std::unexpected("text constant too long");
          if (extra_.size() - extra_pos_ < 2 * n) return std::unexpected(kTruncated);
          auto s = utf16(extra_.subspan(extra_pos_, 2 * n));
          if (!s) return std::unexpected(s.error());
          extra_pos_ += 2 * n;
          row.push_back(XlsbExpr::text_of(std::move(*s)));
          break;
        }
        case 0x02:
          if (left < 1) return std::unexpected(kTruncated);
          row.push_back(XlsbExpr::bool_of(extra_[extra_pos_++] != 0));
          break;
        case 0x04: {
          if (left < 4) return std::unexpected(kTruncated);
          auto code = error_constant(extra_[extra_pos_]);
          if (!code) return std::unexpected(code.error());
          extra_pos_ += 4;
          row.push_back(XlsbExpr::error_of(*code));
          break;
        }
        default:
          return std::unexpected("unknown array constant value");
      }
    }
  }
  return push_leaf(std::move(node));
}

std::expected<void, XlsbReason> Decoder::operand_token(std::uint8_t id) {
  static constexpr std::uint8_t kSizes[0x3E] = {// 0x00 ... 0x0F
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                // 0x10 ... 0x1F
                                                0, 0, 0, 0, 0, 0, 1, 3, 14, 0, 0, 0, 2, 2, 3, 9,
                                                // 0x20 ... 0x2F
                                                15, 0, 0, 5, 7, 13, 0, 0, 0, 0, 7, 13, 7, 13, 0, 0,
                                                // 0x30 ... 0x3D
                                                0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 9, 15, 9, 15};
  if (id >= sizeof kSizes || kSizes[id] == 0) return std::unexpected("unknown formula token");
  if (!need(kSizes[id])) return std::unexpected(kTruncated);
  const std::size_t at = pos_;
  pos_ += kSizes[id];
  auto ref = [&](XlsbSheetPrefix prefix, XlsbRefTarget target) {
    return push_leaf(XlsbExpr::ref_of(std::move(prefix), target));
  };
  auto cell_target = [](const XlsbCellPos& p) {
    XlsbRefTarget t;
    t.kind = XlsbRefTarget::Kind::Cell;
    t.row1 = p.row;
    t.col1 = p.col;
    t.row1_abs = p.row_abs;
    t.col1_abs = p.col_abs;
    return t;
  };
  const XlsbFormulaOrigin plain{};
  switch (id) {
    case 0x16:
      return push_leaf(XlsbExpr::missing());
    case 0x17: {
      const std::size_t n = rd16(t_, at + 1);
      if (n > 255) return std::unexpected("text constant too long");
      if (!need(2 * n)) return std::unexpected(kTruncated);
      auto s = utf16(t_.subspan(pos_, 2 * n));
      if (!s) return std::unexpected(s.error());
      pos_ += 2 * n;
      return push_leaf(XlsbExpr::text_of(std::move(*s)));
    }
    case 0x18: {
      if (t_[at + 1] != 0x19) return std::unexpected("unknown formula token");
      auto text =
          xlsb_structured_reference_text(ctx_, rd16(t_, at + 2), rd16(t_, at + 4), rd32(t_, at + 6),
                                         rd16(t_, at + 10), rd16(t_, at + 12));
      if (!text) return std::unexpected(text.error());
      return push_leaf(XlsbExpr::named(K::StructRef, std::move(*text)));
    }
    case 0x1C: {
      auto code = error_constant(t_[at + 1]);
      if (!code) return std::unexpected(code.error());
      return push_leaf(XlsbExpr::error_of(*code));
    }
    case 0x1D:
      return push_leaf(XlsbExpr::bool_of(t_[at + 1] != 0));
    case 0x1E:
      return push_leaf(XlsbExpr::number_of(rd16(t_, at + 1)));
    case 0x1F: {
      const double v = std::bit_cast<double>(rd64(t_, at + 1));
      if (!std::isfinite(v)) return std::unexpected("invalid number constant");
      return push_leaf(XlsbExpr::number_of(v));
    }
    case 0x20:
      return array();
    case 0x23: {
      const std::uint32_t index = rd32(t_, at + 1);
      auto entry = xlsb_resolve_defined_name(ctx_, index, origin_.kind);
      if (!entry) return std::unexpected(entry.error());
      used_.push_back(index - 1);
      return push_leaf(XlsbExpr::named(K::Name, (*entry)->text));
    }
    case 0x24: {
      auto p = xlsb_resolve_cell(rd32(t_, at + 1), rd16(t_, at + 5), plain);
      if (!p) return std::unexpected(p.error());
      return ref({}, cell_target(*p));
    }
    case 0x25:
    case 0x2D: {
      if (id == 0x2D && origin_.kind == 0)
        return std::unexpected("relative references in a cell formula");
      const XlsbFormulaOrigin& o = id == 0x25 ? plain : origin_;
      auto a = xlsb_resolve_cell(rd32(t_, at + 1), rd16(t_, at + 9), o);
      if (!a) return std::unexpected(a.error());
      auto b = xlsb_resolve_cell(rd32(t_, at + 5), rd16(t_, at + 11), o);
      if (!b) return std::unexpected(b.error());
      return ref({}, xlsb_area_target(*a, *b));
    }
    case 0x2A:
    case 0x2B:
      return push_leaf(XlsbExpr::error_of(3));
    case 0x2C: {
      if (origin_.kind == 0) return std::unexpected("relative references in a cell formula");
      auto p = xlsb_resolve_cell(rd32(t_, at + 1), rd16(t_, at + 5), origin_);
      if (!p) return std::unexpected(p.error());
      return ref({}, cell_target(*p));
    }
    case 0x39: {
      const std::uint16_t link = rd16(t_, at + 1);
      const std::uint32_t index = rd32(t_, at + 3);
      if (link >= ctx_.sheet_links.size())
        return std::unexpected("reference to a missing sheet link");
      const XlsbSheetLink& l = ctx_.sheet_links[link];
      if (l.supporting_link < ctx_.supporting_links.size() &&
          ctx_.supporting_links[l.supporting_link].kind == XlsbSupportingLink::Kind::External) {
        auto text = xlsb_external_name_text(ctx_, ctx_.supporting_links[l.supporting_link].book,
                                            l.first, l.last, index);
        if (!text) return std::unexpected(text.error());
        return push_leaf(XlsbExpr::named(K::ExternalName, std::move(*text)));
      }
      if (auto own = xlsb_check_own_sheet_link(ctx_, link); !own)
        return std::unexpected(own.error());
      auto entry = xlsb_resolve_defined_name(ctx_, index, origin_.kind);
      if (!entry) return std::unexpected(entry.error());
      used_.push_back(index - 1);
      const XlsbNameEntry& e = **entry;
      if (e.sheet && *e.sheet < ctx_.sheets.size() && ctx_.sheets[*e.sheet])
        return push_leaf(XlsbExpr::named(K::Name, *ctx_.sheets[*e.sheet] + "!" + e.text));
      return std::unexpected("names in other workbooks or on other sheets");
    }
    case 0x3A: {
      auto p = xlsb_resolve_area_corner(rd32(t_, at + 3), rd16(t_, at + 7), origin_);
      if (!p) return std::unexpected(p.error());
      auto link = xlsb_resolve_sheet_link(ctx_, rd16(t_, at + 1));
      if (!link) return std::unexpected(link.error());
      if (link->deleted) return push_leaf(XlsbExpr::error_of(3));
      return ref(std::move(link->prefix), cell_target(*p));
    }
    case 0x3B: {
      auto a = xlsb_resolve_area_corner(rd32(t_, at + 3), rd16(t_, at + 11), origin_);
      if (!a) return std::unexpected(a.error());
      auto b = xlsb_resolve_area_corner(rd32(t_, at + 7), rd16(t_, at + 13), origin_);
      if (!b) return std::unexpected(b.error());
      auto link = xlsb_resolve_sheet_link(ctx_, rd16(t_, at + 1));
      if (!link) return std::unexpected(link.error());
      if (link->deleted) return push_leaf(XlsbExpr::error_of(3));
      return ref(std::move(link->prefix), xlsb_area_target(*a, *b));
    }
    case 0x3C:
    case 0x3D: {
      auto link = xlsb_resolve_sheet_link(ctx_, rd16(t_, at + 1));
      if (!link) return std::unexpected(link.error());
      if (link->deleted) return push_leaf(XlsbExpr::error_of(3));
      XlsbRefTarget t;
      t.kind = XlsbRefTarget::Kind::RefError;
      return ref(std::move(link->prefix), t);
    }
    default:
      return std::unexpected("unknown formula token");
  }
}

void flatten_into(XlsbExpr node, std::vector<XlsbExpr>& out) {
  if (node.kind == K::Spaced) {
    const std::size_t first = out.size();
    flatten_into(std::move(node.children[0]), out);
    if (out.size() > first) {
      out[first] = xlsb_with_leading_space(std::move(out[first]), node.text);
      out.back() = xlsb_with_trailing_space(std::move(out.back()), node.suffix);
    }
    return;
  }
  if (node.kind == K::Binary && node.op == static_cast<std::uint8_t>(XlsbBinaryOp::Concat)) {
    flatten_into(std::move(node.children[0]), out);
    flatten_into(std::move(node.children[1]), out);
    return;
  }
  out.push_back(std::move(node));
}

std::size_t chain_length(const XlsbExpr& node, std::size_t limit) {
  const XlsbExpr& n = unwrap(node);
  if (n.kind == K::Text) return 1;
  if (n.kind != K::Binary || n.op != static_cast<std::uint8_t>(XlsbBinaryOp::Concat)) return 0;
  const std::size_t a = chain_length(n.children[0], limit);
  if (a == 0 || a > limit) return 0;
  const std::size_t b = chain_length(n.children[1], limit);
  if (b == 0 || a + b > limit) return 0;
  return a + b;
}

}  // namespace

std::expected<void, XlsbReason> xlsb_push_operand(std::vector<XlsbOperand>& stack,
                                                  std::uint32_t base, XlsbExpr node) {
  const std::uint32_t depth = sat_add(base, node.kind == K::Spaced ? 2 : 1);
  if (depth > kXlsbMaxExprDepth) return std::unexpected("formula nested too deeply");
  stack.push_back(XlsbOperand{std::move(node), depth});
  return {};
}

XlsbExpr xlsb_with_leading_space(XlsbExpr node, std::string_view text) {
  if (text.empty()) return node;
  if (node.kind == K::Spaced) {
    node.text.insert(0, text);
    return node;
  }
  XlsbExpr s;
  s.kind = K::Spaced;
  s.text = std::string(text);
  s.children.push_back(std::move(node));
  return s;
}

XlsbExpr xlsb_with_trailing_space(XlsbExpr node, std::string_view text) {
  if (text.empty()) return node;
  if (node.kind == K::Spaced) {
    node.suffix += text;
    return node;
  }
  XlsbExpr s;
  s.kind = K::Spaced;
  s.suffix = std::string(text);
  s.children.push_back(std::move(node));
  return s;
}

void xlsb_args_with_closing_space(std::vector<XlsbExpr>& args, std::string_view text) {
  if (text.empty()) return;
  if (args.empty()) {
    args.push_back(xlsb_with_trailing_space(XlsbExpr::missing(), text));
    return;
  }
  args.back() = xlsb_with_trailing_space(std::move(args.back()), text);
}

bool xlsb_is_text_expr(const XlsbExpr& node) {
  const XlsbExpr& n = unwrap(node);
  if (n.kind == K::Text) return true;
  return n.kind == K::Binary && n.op == static_cast<std::uint8_t>(XlsbBinaryOp::Concat) &&
         xlsb_is_text_expr(n.children[0]) && xlsb_is_text_expr(n.children[1]);
}

std::size_t xlsb_text_chain_length(const XlsbExpr& node) { return chain_length(node, 256); }

void xlsb_flatten_text_chain(XlsbExpr node, std::vector<XlsbExpr>& out) {
  flatten_into(std::move(node), out);
}

namespace {

// In place, so that leaves (most nodes) are never moved.
void parenthesize(XlsbExpr& node, bool inside_call_arguments) {
  switch (node.kind) {
    case K::Spaced:
      parenthesize(node.children[0], inside_call_arguments);
      return;
    case K::Unary: {
      XlsbExpr& x = node.children[0];
      parenthesize(x, inside_call_arguments);
      const XlsbExpr& inner = unwrap(x);
      if (inner.kind == K::Binary) {
        const auto op = static_cast<XlsbBinaryOp>(inner.op);
        if (op != XlsbBinaryOp::Range && op != XlsbBinaryOp::Union && op != XlsbBinaryOp::Intersect)
          x = XlsbExpr::paren(std::move(x));
      }
      return;
    }
    case K::Binary: {
      if (node.op == static_cast<std::uint8_t>(XlsbBinaryOp::Concat) &&
          xlsb_text_chain_length(node) > 0) {
        std::vector<XlsbExpr> parts;
        xlsb_flatten_text_chain(std::move(node), parts);
        XlsbExpr acc = std::move(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i)
          acc = XlsbExpr::binary(XlsbBinaryOp::Concat, std::move(acc), std::move(parts[i]));
        node = std::move(acc);
        return;
      }
      const int p = binary_precedence(node.op);
      XlsbExpr& l = node.children[0];
      XlsbExpr& r = node.children[1];
      parenthesize(l, inside_call_arguments);
      parenthesize(r, inside_call_arguments);
      if (auto lp = operator_precedence(unwrap(l)); lp && *lp < p)
        l = XlsbExpr::paren(std::move(l));
      if (auto rp = operator_precedence(unwrap(r)); rp && *rp <= p)
        r = XlsbExpr::paren(std::move(r));
      if (inside_call_arguments && node.op == static_cast<std::uint8_t>(XlsbBinaryOp::Union))
        node = XlsbExpr::paren(std::move(node));
      return;
    }
    case K::Call:
      for (XlsbExpr& a : node.children) parenthesize(a, true);
      return;
    case K::Paren:
      parenthesize(node.children[0], false);
      return;
    default:
      return;
  }
}

}  // namespace

XlsbExpr xlsb_parenthesize(XlsbExpr node, bool inside_call_arguments) {
  parenthesize(node, inside_call_arguments);
  return node;
}

std::expected<XlsbExpr, XlsbReason> xlsb_decode_formula(XlsbBytes tokens, XlsbBytes extra,
                                                        const XlsbFormulaContext& context,
                                                        const XlsbFormulaOrigin& origin,
                                                        std::vector<std::uint32_t>& used_names) {
  return Decoder(tokens, extra, context, origin, used_names).run();
}

std::expected<XlsbExpr, XlsbReason> xlsb_decode_formula_plain(XlsbBytes tokens, XlsbBytes extra,
                                                              const XlsbFormulaContext& context,
                                                              const XlsbFormulaOrigin& origin) {
  std::vector<std::uint32_t> used;
  return xlsb_decode_formula(tokens, extra, context, origin, used);
}

}  // namespace vexil::xlsx
