#pragma once
// GL drivers are loaded by EGL and SDL at run time and unloaded when their display closes.
// Unloading Mesa's driver strands memory its globals held (LeakSanitizer reports it), and
// loading it again costs LLVM's start-up, so once loaded the driver stays for the process.

#include <string>
#include <vector>

namespace vexil::window::detail {

// The shared objects loaded in the process now.
std::vector<std::string> loaded_modules();
// Keeps every shared object loaded after `before` was taken loaded until the process ends.
void keep_loaded_since(const std::vector<std::string>& before);

}  // namespace vexil::window::detail
