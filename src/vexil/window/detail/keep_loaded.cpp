#include "vexil/window/detail/keep_loaded.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

namespace vexil::window::detail {

std::vector<std::string> loaded_modules() {
  std::vector<std::string> out;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
        return 0;
      },
      &out);
  std::sort(out.begin(), out.end());
  return out;
}

void keep_loaded_since(const std::vector<std::string>& before) {
  for (const std::string& name : loaded_modules()) {
    if (std::binary_search(before.begin(), before.end(), name)) continue;
    // A second reference that is never released, on a module that may then never unload.
    dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace vexil::window::detail
