#pragma once
// The workbook's defined names. The list is shared between workbook versions like sheets are: an
// edit or an undo entry that leaves the names alone costs nothing for them, and the first change
// copies the list (make_mut).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/arc.h"

namespace tabulorix::model {

struct DefinedName {
  std::string name;                    // as the user spelled it
  std::optional<std::uint64_t> scope;  // sheet index; none = workbook-wide
  std::string formula;                 // may begin with "="
  std::optional<std::string> comment;
  bool hidden = false;
  bool operator==(const DefinedName&) const = default;
};

class NameList {
 public:
  using value_type = DefinedName;
  using const_iterator = std::vector<DefinedName>::const_iterator;
  using iterator = const_iterator;

  NameList() = default;
  // Implicit, so that readers and tests hand over a plain list.
  NameList(std::vector<DefinedName> names);  // NOLINT(google-explicit-constructor)
  NameList(std::initializer_list<DefinedName> names) : NameList(std::vector<DefinedName>(names)) {}

  const std::vector<DefinedName>& list() const noexcept { return data_ ? *data_ : empty_list(); }
  operator const std::vector<DefinedName>&() const noexcept {  // NOLINT
    return list();
  }
  const_iterator begin() const noexcept { return list().begin(); }
  const_iterator end() const noexcept { return list().end(); }
  std::size_t size() const noexcept { return list().size(); }
  bool empty() const noexcept { return list().empty(); }
  const DefinedName& operator[](std::size_t i) const noexcept { return list()[i]; }

  // The list, writable: copied first when another version shares it.
  std::vector<DefinedName>& make_mut() { return data_.make_mut(); }
  void push_back(DefinedName name) { make_mut().push_back(std::move(name)); }

  // Whether both versions hold the very same list (no copy was made since they parted).
  friend bool ptr_eq(const NameList& a, const NameList& b) noexcept {
    return ptr_eq(a.data_, b.data_) || (a.empty() && b.empty());
  }
  friend bool operator==(const NameList& a, const NameList& b) {
    return ptr_eq(a, b) || a.list() == b.list();
  }

 private:
  static const std::vector<DefinedName>& empty_list() noexcept;

  base::Arc<std::vector<DefinedName>> data_;
};

}  // namespace tabulorix::model
