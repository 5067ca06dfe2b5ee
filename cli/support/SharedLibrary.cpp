#include "support/SharedLibrary.h"

#include <dlfcn.h>

namespace cli {

TSharedLibrary::TSharedLibrary(const std::string& name) {
  // RTLD_LOCAL: its symbols serve only the lookups made here.
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : name + ": cannot be loaded";
  }
}

TSharedLibrary::~TSharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* TSharedLibrary::Address(const char* symbol) const { return handle_ != nullptr ? dlsym(handle_, symbol) : nullptr; }

}  // namespace cli
