#include "tabulorix/model/name_list.h"

namespace tabulorix::model {

NameList::NameList(std::vector<DefinedName> names) {
  // An empty list holds no allocation, so new workbooks share nothing to compare.
  if (!names.empty()) data_ = base::Arc<std::vector<DefinedName>>::make(std::move(names));
}

const std::vector<DefinedName>& NameList::empty_list() noexcept {
  static const std::vector<DefinedName> kEmpty;
  return kEmpty;
}

}  // namespace tabulorix::model
