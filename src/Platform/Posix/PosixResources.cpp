/*
 * Resources come from a PE file chosen by SelectModule and opened by Module on the first Find or
 * ReadFromFile after each selection. A failed open is warned once; lookups then find nothing until
 * another path is selected.
 */
#include "Common/AppFrame.h"
#include "PeFile/PeImage.h"
#include "Os/FileOps.h"
#include "Platform/Posix/PosixServices.h"

void PosixResources::SelectModule(const std::string &path) {
  // Selecting the current path again keeps its module and any failed state.
  if (path == path_) return;
  if (module_) earlier_.push_back(module_);
  module_.reset();
  opened_ = false;
  path_ = path;
}

PeModuleResources *PosixResources::Module() {
  if (path_.empty()) return nullptr;
  if (!opened_) {
    // Opened once, on the first lookup, like the module on Windows.
    opened_ = true;
    auto module = std::make_shared<PeModuleResources>();
    if (module->Open(FileOps::NativePath(path_)))
      module_ = module;
    else
      GAppFrame()->WarningF("Package module '%s' cannot be opened (%s)", path_.c_str(),
                            module->Error().c_str());
  }
  return module_.get();
}

bool PosixResources::Find(const std::string &name, const unsigned char *&data, uint32_t &size) {
  data = nullptr;
  size = 0;
  PeModuleResources *module = Module();
  // Both lookups report false when no module is selected or it failed to open.
  return module && module->Find(name, data, size);
}

bool PosixResources::ReadFromFile(const std::string &name, std::string &bytes) {
  bytes.clear();
  PeModuleResources *module = Module();
  return module && module->Copy(name, bytes);
}
