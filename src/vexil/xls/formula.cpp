// Token grammar (BIFF8 Rgce): a flat sequence of Ptg records in reverse Polish order. Operand
// tokens push a node, operators and calls pop their operands, attribute and memory tokens mostly
// push nothing. Array constants and memory areas read their data from the extra bytes, in token
// order.
#include "vexil/xls/formula.h"

#include <bit>
#include <cstring>

#include "vexil/xls/stream.h"

namespace vexil::xls {
namespace {

// (node, depth)
using Entry = std::pair<std::uint32_t, std::uint32_t>;

class Decoder {
 public:
  Decoder(XlsExpr& out, std::span<const std::uint8_t> tokens, std::span<const std::uint8_t> extra,
          std::uint32_t base_row, std::uint32_t base_col, XlsFormulaMode mode,
          const XlsFormulaContext& ctx)
      : out_(out),
        t_(tokens),
        x_(extra),
        base_row_(base_row),
        base_col_(base_col),
        mode_(mode),
        ctx_(ctx),
        stack_(out.stack) {}

  const char* run();

 private:
  bool have(std::size_t n) const { return t_.size() - tp_ >= n; }
  std::uint16_t tu16(std::size_t at) const { return std::uint16_t(t_[at] | t_[at + 1] << 8); }
  std::uint32_t tu32(std::size_t at) const {
    return std::uint32_t(t_[at]) | std::uint32_t(t_[at + 1]) << 8 |
           std::uint32_t(t_[at + 2]) << 16 | std::uint32_t(t_[at + 3]) << 24;
  }

  std::uint32_t add_node(XlsExprNode n) {
    out_.nodes.push_back(n);
    return std::uint32_t(out_.nodes.size() - 1);
  }
  std::uint32_t add_string(std::string s) {
    out_.strings.push_back(std::move(s));
    return std::uint32_t(out_.strings.size() - 1);
  }
  void push_leaf(XlsExprNode n) { stack_.push_back({add_node(n), 1}); }
  void push_error(XlsErrorValue e) {
    XlsExprNode n;
    n.kind = XlsExprKind::Error;
    n.op = std::uint8_t(e);
    push_leaf(n);
  }
  // Takes the top `count` entries (in stack order; the caller checked there are that many) as
  // the children of `n`; null, or the reason.
  const char* push_parent(XlsExprNode n, std::size_t count) {
    std::uint32_t depth = 0;
    n.kid_begin = std::uint32_t(out_.kids.size());
    n.kid_count = std::uint32_t(count);
    for (std::size_t i = stack_.size() - count; i < stack_.size(); ++i) {
      out_.kids.push_back(stack_[i].first);
      depth = std::max(depth, stack_[i].second);
    }
    stack_.resize(stack_.size() - count);
    if (depth + 1 > kMaxFormulaDepth) return "formula nested too deeply";
    stack_.push_back({add_node(n), depth + 1});
    return nullptr;
  }

  const char* text_chars(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t count,
                         bool wide, std::string& s);
  const char* ref(bool relative_to_base, bool has_sheet, bool area);
  const char* sheet_spec(std::uint16_t ixti, XlsSheetSpec& spec, bool& deleted);
  const char* array();
  const char* name();
  const char* namex();
  const char* func(bool var);

  XlsExpr& out_;
  std::span<const std::uint8_t> t_;
  std::span<const std::uint8_t> x_;
  std::size_t tp_ = 0;
  std::size_t xp_ = 0;
  std::uint32_t base_row_;
  std::uint32_t base_col_;
  XlsFormulaMode mode_;
  const XlsFormulaContext& ctx_;
  std::vector<Entry>& stack_;
};

constexpr const char* kTruncated = "truncated formula";
constexpr const char* kOperandMissing = "malformed formula (operand missing)";
constexpr const char* kArgumentMissing = "malformed formula (argument missing)";

bool error_constant(std::uint8_t code, XlsErrorValue& e) {
  switch (code) {
    case 0x00:
      e = XlsErrorValue::Null;
      return true;
    case 0x07:
      e = XlsErrorValue::Div0;
      return true;
    case 0x0F:
      e = XlsErrorValue::Value;
      return true;
    case 0x17:
      e = XlsErrorValue::Ref;
      return true;
    case 0x1D:
      e = XlsErrorValue::Name;
      return true;
    case 0x24:
      e = XlsErrorValue::Num;
      return true;
    case 0x2A:
      e = XlsErrorValue::NA;
      return true;
    case 0x2B:
      e = XlsErrorValue::GettingData;
      return true;
    default:
      return false;
  }
}

bool finite_bits(std::uint64_t bits) { return ((bits >> 52) & 0x7FF) != 0x7FF; }

const char* Decoder::text_chars(std::span<const std::uint8_t> bytes, std::size_t& at,
                                std::size_t count, bool wide, std::string& s) {
  const std::size_t need = wide ? 2 * count : count;
  if (bytes.size() - at < need) return kTruncated;
  if (wide) {
    std::vector<std::uint16_t> units(count);
    for (std::size_t i = 0; i < count; ++i)
      units[i] = std::uint16_t(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
    append_utf16(s, units);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[at + i];
      if (b < 0x80) {
        s.push_back(char(b));
      } else {
        s.push_back(char(0xC0 | (b >> 6)));
        s.push_back(char(0x80 | (b & 0x3F)));
      }
    }
  }
  at += need;
  return nullptr;
}

const char* Decoder::sheet_spec(std::uint16_t ixti, XlsSheetSpec& spec, bool& deleted) {
  if (ixti >= ctx_.xti.size()) return "reference to a missing sheet link";
  const XlsXti& x = ctx_.xti[ixti];
  if (x.supbook >= ctx_.supbooks.size()) return "reference to a missing workbook link";
  if (!ctx_.supbooks[x.supbook].is_self) return "references to other workbooks (external links)";
  auto gone = [&](std::uint16_t i) { return (i & 0x8000) != 0 || i >= ctx_.sheet_names.size(); };
  if (gone(x.first_sheet) || gone(x.last_sheet)) {
    deleted = true;
    return nullptr;
  }
  if (x.first_sheet == x.last_sheet) {
    spec.kind = XlsSheetSpec::Kind::Single;
    spec.first = add_string(ctx_.sheet_names[x.first_sheet]);
  } else {
    spec.kind = XlsSheetSpec::Kind::Span;
    spec.first = add_string(ctx_.sheet_names[x.first_sheet]);
    spec.last = add_string(ctx_.sheet_names[x.last_sheet]);
  }
  return nullptr;
}

const char* Decoder::ref(bool relative_to_base, bool has_sheet, bool area) {
  const std::size_t size = 1 + (has_sheet ? 2 : 0) + (area ? 8 : 4);
  if (!have(size)) return kTruncated;
  std::size_t at = tp_ + 1;
  tp_ += size;
  XlsExprNode n;
  n.kind = XlsExprKind::Ref;
  bool deleted = false;
  if (has_sheet) {
    if (const char* r = sheet_spec(tu16(at), n.ref.sheet, deleted)) return r;
    at += 2;
  }
  std::uint32_t r1, r2, w1, w2;
  if (area) {
    r1 = tu16(at);
    r2 = tu16(at + 2);
    w1 = tu16(at + 4);
    w2 = tu16(at + 6);
  } else {
    r1 = r2 = tu16(at);
    w1 = w2 = tu16(at + 2);
  }
  if (deleted) {
    push_error(XlsErrorValue::Ref);
    return nullptr;
  }
  auto fix = [&](std::uint32_t row, std::uint32_t word, std::uint32_t& r, std::uint32_t& c,
                 bool& ra, bool& ca) {
    r = row;
    c = word & 0xFF;
    ra = (word & 0x8000) == 0;
    ca = (word & 0x4000) == 0;
    if (relative_to_base) {
      if (!ra) r = (r + base_row_) & 0xFFFF;
      if (!ca) c = (c + base_col_) & 0xFF;
    }
  };
  XlsArea& a = n.ref.area;
  fix(r1, w1, a.first_row, a.first_col, a.first_row_abs, a.first_col_abs);
  fix(r2, w2, a.last_row, a.last_col, a.last_row_abs, a.last_col_abs);
  if (!area) {
    a.kind = XlsArea::Kind::Cell;
  } else if (a.first_row == 0 && a.last_row == 65535) {
    a.kind = XlsArea::Kind::Cols;
  } else if (a.first_col == 0 && a.last_col == 255) {
    a.kind = XlsArea::Kind::Rows;
  } else {
    a.kind = XlsArea::Kind::Area;
  }
  push_leaf(n);
  return nullptr;
}

const char* Decoder::array() {
  if (!have(8)) return kTruncated;
  tp_ += 8;
  if (x_.size() - xp_ < 3) return kTruncated;
  const std::uint32_t cols = std::uint32_t(x_[xp_]) + 1;
  const std::uint32_t rows = std::uint32_t(x_[xp_ + 1] | x_[xp_ + 2] << 8) + 1;
  xp_ += 3;
  if (std::uint64_t(cols) * rows > kMaxArrayValues) return "array constant too large";
  const std::uint32_t count = cols * rows;
  std::vector<std::uint32_t> values;
  values.reserve(std::min<std::size_t>(count, x_.size() - xp_));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (xp_ >= x_.size()) return kTruncated;
    const std::uint8_t type = x_[xp_++];
    XlsExprNode v;
    switch (type) {
      case 0x00:
        if (x_.size() - xp_ < 8) return kTruncated;
        xp_ += 8;
        v.kind = XlsExprKind::Missing;
        break;
      case 0x01: {
        if (x_.size() - xp_ < 8) return kTruncated;
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k) bits = bits << 8 | x_[xp_ + std::size_t(k)];
        xp_ += 8;
        if (!finite_bits(bits)) return "invalid number constant";
        v.kind = XlsExprKind::Number;
        v.number = std::bit_cast<double>(bits);
        break;
      }
      case 0x02: {
        if (x_.size() - xp_ < 3) return kTruncated;
        const std::size_t cch = std::size_t(x_[xp_] | x_[xp_ + 1] << 8);
        const bool wide = (x_[xp_ + 2] & 1) != 0;
        xp_ += 3;
        std::string s;
        if (const char* r = text_chars(x_, xp_, cch, wide, s)) return r;
        v.kind = XlsExprKind::Text;
        v.str = add_string(std::move(s));
        break;
      }
      case 0x04:
        if (x_.size() - xp_ < 8) return kTruncated;
        v.kind = XlsExprKind::Bool;
        v.op = x_[xp_] != 0;
        xp_ += 8;
        break;
      case 0x10: {
        if (x_.size() - xp_ < 8) return kTruncated;
        XlsErrorValue e;
        if (!error_constant(x_[xp_], e)) return "unknown error constant";
        xp_ += 8;
        v.kind = XlsExprKind::Error;
        v.op = std::uint8_t(e);
        break;
      }
      default:
        return "unknown array constant value";
    }
    values.push_back(add_node(v));
  }
  XlsExprNode n;
  n.kind = XlsExprKind::Array;
  n.array_cols = cols;
  n.kid_begin = std::uint32_t(out_.kids.size());
  n.kid_count = count;
  out_.kids.insert(out_.kids.end(), values.begin(), values.end());
  push_leaf(n);
  return nullptr;
}

const char* Decoder::name() {
  if (!have(5)) return kTruncated;
  const std::uint32_t index = tu32(tp_ + 1);
  tp_ += 5;
  if (index == 0 || index > ctx_.defined_names.size() || ctx_.defined_names[index - 1].empty())
    return "reference to a missing defined name";
  if (mode_ != XlsFormulaMode::Name && index - 1 < ctx_.skipped_names.size() &&
      ctx_.skipped_names[index - 1])
    return "defined names that were skipped";
  XlsExprNode n;
  n.kind = XlsExprKind::Name;
  n.str = add_string(ctx_.defined_names[index - 1]);
  push_leaf(n);
  return nullptr;
}

const char* Decoder::namex() {
  if (!have(7)) return kTruncated;
  const std::uint16_t ixti = tu16(tp_ + 1);
  const std::uint32_t index = tu32(tp_ + 3);
  tp_ += 7;
  if (ixti >= ctx_.xti.size()) return "reference to a missing name link";
  const XlsXti& x = ctx_.xti[ixti];
  if (x.supbook >= ctx_.supbooks.size()) return "reference to a missing workbook link";
  const XlsSupBook& book = ctx_.supbooks[x.supbook];
  if (!book.is_self && !book.is_add_in) return "names in other workbooks (external links)";
  if (index == 0) return "invalid name index";
  if (index > book.extern_names.size()) return "reference to a missing name";
  XlsExprNode n;
  n.kind = XlsExprKind::Name;
  n.str = add_string(book.extern_names[index - 1]);
  push_leaf(n);
  return nullptr;
}

const char* Decoder::func(bool var) {
  if (!have(var ? 4 : 3)) return kTruncated;
  std::size_t argc;
  std::uint16_t number;
  std::optional<XlsFunctionInfo> info;
  if (var) {
    argc = t_[tp_ + 1];
    const std::uint16_t word = tu16(tp_ + 2);
    tp_ += 4;
    if (word & 0x8000) return "macro sheet commands";
    number = word & 0x7FFF;
    if (stack_.size() < argc) return kArgumentMissing;
    if (number == 255) {
      if (argc == 0) return "malformed function call";
      const Entry first = stack_[stack_.size() - argc];
      const XlsExprNode& callee = out_.nodes[first.first];
      if (callee.kind != XlsExprKind::Name) return "function call through an expression";
      std::string fname = out_.strings[callee.str];
      if (fname.size() >= 6 &&
          (fname.compare(0, 6, "_xlfn.") == 0 || fname.compare(0, 6, "_xlws.") == 0))
        fname.erase(0, 6);
      for (char& ch : fname)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
      XlsExprNode n;
      n.kind = XlsExprKind::Function;
      n.str = add_string(std::move(fname));
      // The name argument weighs in the depth but is not an argument of the call.
      std::uint32_t depth = 0;
      n.kid_begin = std::uint32_t(out_.kids.size());
      n.kid_count = std::uint32_t(argc - 1);
      for (std::size_t i = stack_.size() - argc; i < stack_.size(); ++i) {
        if (i > stack_.size() - argc) out_.kids.push_back(stack_[i].first);
        depth = std::max(depth, stack_[i].second);
      }
      stack_.resize(stack_.size() - argc);
      if (depth + 1 > kMaxFormulaDepth) return "formula nested too deeply";
      stack_.push_back({add_node(n), depth + 1});
      return nullptr;
    }
    info = xls_lookup_function(number);
    if (!info) return "unknown function";
  } else {
    number = tu16(tp_ + 1);
    tp_ += 3;
    info = xls_lookup_function(number);
    if (!info) return "unknown function";
    if (info->argc < 0) return "unknown function argument count";
    argc = std::size_t(info->argc);
    if (stack_.size() < argc) return kArgumentMissing;
  }
  XlsExprNode n;
  n.kind = XlsExprKind::Function;
  n.str = add_string(std::string(info->name));
  if (argc == 0) {
    push_leaf(n);
    return nullptr;
  }
  return push_parent(n, argc);
}

const char* Decoder::run() {
  if (t_.size() > kMaxFormulaBytes) return "formula too long";
  while (tp_ < t_.size()) {
    const std::uint8_t raw = t_[tp_];
    const std::uint8_t tok = (raw & 0x60) ? std::uint8_t(0x20 + (raw & 0x1F)) : raw;
    const char* r = nullptr;
    switch (tok) {
      case 0x01:
        return "nested shared or array formula reference";
      case 0x02:
        return "what-if data tables";
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0B:
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
      case 0x10:
      case 0x11: {
        static constexpr XlsBinaryOp kOps[] = {
            XlsBinaryOp::Add,       XlsBinaryOp::Sub,    XlsBinaryOp::Mul,  XlsBinaryOp::Div,
            XlsBinaryOp::Pow,       XlsBinaryOp::Concat, XlsBinaryOp::Lt,   XlsBinaryOp::Le,
            XlsBinaryOp::Eq,        XlsBinaryOp::Ge,     XlsBinaryOp::Gt,   XlsBinaryOp::Ne,
            XlsBinaryOp::Intersect, XlsBinaryOp::Union,  XlsBinaryOp::Range};
        ++tp_;
        if (stack_.size() < 2) return kOperandMissing;
        XlsExprNode n;
        n.kind = XlsExprKind::Binary;
        n.op = std::uint8_t(kOps[tok - 0x03]);
        r = push_parent(n, 2);
        break;
      }
      case 0x12:
      case 0x13:
      case 0x14:
      case 0x15: {
        ++tp_;
        if (stack_.empty()) return kOperandMissing;
        XlsExprNode n;
        if (tok == 0x15) {
          n.kind = XlsExprKind::Paren;
        } else {
          n.kind = XlsExprKind::Unary;
          n.op = std::uint8_t(tok == 0x12   ? XlsUnaryOp::Plus
                              : tok == 0x13 ? XlsUnaryOp::Negate
                                            : XlsUnaryOp::Percent);
        }
        r = push_parent(n, 1);
        break;
      }
      case 0x16: {
        ++tp_;
        push_leaf(XlsExprNode{});
        break;
      }
      case 0x17: {
        if (!have(3)) return kTruncated;
        const std::size_t cch = t_[tp_ + 1];
        const bool wide = (t_[tp_ + 2] & 1) != 0;
        std::size_t at = tp_ + 3;
        std::string s;
        if ((r = text_chars(t_, at, cch, wide, s))) return r;
        tp_ = at;
        XlsExprNode n;
        n.kind = XlsExprKind::Text;
        n.str = add_string(std::move(s));
        push_leaf(n);
        break;
      }
      case 0x18:
        return "natural-language formulas";
      case 0x19: {
        if (!have(4)) return kTruncated;
        const std::uint8_t flags = t_[tp_ + 1];
        std::size_t size = 4;
        if (flags & 0x04) size = 6 + 2 * std::size_t(tu16(tp_ + 2));
        if (!have(size)) return kTruncated;
        tp_ += size;
        if (flags & 0x10) {
          if (stack_.empty()) return kOperandMissing;
          XlsExprNode n;
          n.kind = XlsExprKind::Function;
          n.str = add_string("SUM");
          r = push_parent(n, 1);
        }
        break;
      }
      case 0x1C: {
        if (!have(2)) return kTruncated;
        XlsErrorValue e;
        if (!error_constant(t_[tp_ + 1], e)) return "unknown error constant";
        tp_ += 2;
        push_error(e);
        break;
      }
      case 0x1D: {
        if (!have(2)) return kTruncated;
        XlsExprNode n;
        n.kind = XlsExprKind::Bool;
        n.op = t_[tp_ + 1] != 0;
        tp_ += 2;
        push_leaf(n);
        break;
      }
      case 0x1E: {
        if (!have(3)) return kTruncated;
        XlsExprNode n;
        n.kind = XlsExprKind::Number;
        n.number = tu16(tp_ + 1);
        tp_ += 3;
        push_leaf(n);
        break;
      }
      case 0x1F: {
        if (!have(9)) return kTruncated;
        const std::uint64_t bits = std::uint64_t(tu32(tp_ + 1)) | std::uint64_t(tu32(tp_ + 5))
                                                                      << 32;
        tp_ += 9;
        if (!finite_bits(bits)) return "invalid number constant";
        XlsExprNode n;
        n.kind = XlsExprKind::Number;
        n.number = std::bit_cast<double>(bits);
        push_leaf(n);
        break;
      }
      case 0x20:
        r = array();
        break;
      case 0x21:
        r = func(false);
        break;
      case 0x22:
        r = func(true);
        break;
      case 0x23:
        r = name();
        break;
      case 0x24:
        r = ref(false, false, false);
        break;
      case 0x25:
        r = ref(false, false, true);
        break;
      case 0x26: {
        if (!have(7)) return kTruncated;
        tp_ += 7;
        if (x_.size() - xp_ < 2) return kTruncated;
        const std::size_t count = std::size_t(x_[xp_] | x_[xp_ + 1] << 8);
        xp_ += 2;
        if (x_.size() - xp_ < 8 * count) return kTruncated;
        xp_ += 8 * count;
        break;
      }
      case 0x27:
      case 0x28: {
        if (!have(7)) return kTruncated;
        tp_ += 7;
        break;
      }
      case 0x29: {
        if (!have(3)) return kTruncated;
        tp_ += 3;
        break;
      }
      case 0x2A:
      case 0x2B:
      case 0x3C:
      case 0x3D: {
        const std::size_t size = tok == 0x2A ? 5 : tok == 0x2B ? 9 : tok == 0x3C ? 7 : 11;
        if (!have(size)) return kTruncated;
        tp_ += size;
        push_error(XlsErrorValue::Ref);
        break;
      }
      case 0x2C:
        r = ref(true, false, false);
        break;
      case 0x2D:
        r = ref(true, false, true);
        break;
      case 0x39:
        r = namex();
        break;
      case 0x3A:
        r = ref(mode_ == XlsFormulaMode::Name, true, false);
        break;
      case 0x3B:
        r = ref(mode_ == XlsFormulaMode::Name, true, true);
        break;
      default:
        return "unknown formula token";
    }
    if (r) return r;
    if (stack_.size() > kMaxFormulaStack) return "formula too complex";
  }
  if (stack_.empty()) return kOperandMissing;
  if (stack_.size() > 1) return "malformed formula (unused operands)";
  out_.root = stack_[0].first;
  return nullptr;
}

}  // namespace

const char* xls_decode_formula_into(XlsExpr& out, std::span<const std::uint8_t> tokens,
                                    std::span<const std::uint8_t> extra, std::uint32_t base_row,
                                    std::uint32_t base_col, XlsFormulaMode mode,
                                    const XlsFormulaContext& context) {
  out.clear();
  Decoder d(out, tokens, extra, base_row, base_col, mode, context);
  const char* r = d.run();
  if (r) out.clear();
  return r;
}

std::expected<XlsExpr, std::string_view> xls_decode_formula(std::span<const std::uint8_t> tokens,
                                                            std::span<const std::uint8_t> extra,
                                                            std::uint32_t base_row,
                                                            std::uint32_t base_col,
                                                            XlsFormulaMode mode,
                                                            const XlsFormulaContext& context) {
  XlsExpr out;
  if (const char* r =
          xls_decode_formula_into(out, tokens, extra, base_row, base_col, mode, context))
    return std::unexpected(std::string_view(r));
  return out;
}

std::vector<bool> xls_failed_name_flags(std::span<const XlsNameFormula> names,
                                        const XlsFormulaContext& context) {
  std::vector<bool> flags;
  flags.reserve(names.size());
  XlsExpr scratch;
  for (const XlsNameFormula& n : names) {
    flags.push_back(!n.tokens.empty() &&
                    xls_decode_formula_into(scratch, n.tokens, n.extra, 0, 0, XlsFormulaMode::Name,
                                            context) != nullptr);
  }
  return flags;
}

}  // namespace vexil::xls
