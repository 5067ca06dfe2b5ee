#include "support/SharedLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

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

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path);
  if (size <= 0 || static_cast<std::size_t>(size) == sizeof path) return {};
  const std::string program(path, static_cast<std::size_t>(size));
  return program.substr(0, program.rfind('/'));
}

void* TSharedLibrary::Address(const char* symbol) const { return handle_ != nullptr ? dlsym(handle_, symbol) : nullptr; }

}  // namespace cli
