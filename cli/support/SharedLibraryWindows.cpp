#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "support/SharedLibrary.h"
#include "support/WindowsText.h"

namespace cli {

// Only Windows' own folder is searched: the tool runs in users' folders,
// where a DLL of a known name must not be picked up. The empty name is the
// program itself, whose exports serve the libraries linked into it.
TSharedLibrary::TSharedLibrary(const std::string& name) {
  if (name.empty()) {
    handle_ = GetModuleHandleW(nullptr);
    return;
  }
  try {
    handle_ = LoadLibraryExW(WideFromUtf8(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  } catch (const std::invalid_argument&) {
    handle_ = nullptr;
  }
  if (handle_ == nullptr) {
    try {
      ThrowLastError(name);
    } catch (const std::system_error& error) {
      error_ = error.what();
    }
  }
}

TSharedLibrary::~TSharedLibrary() {
  if (handle_ != nullptr && handle_ != GetModuleHandleW(nullptr)) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* TSharedLibrary::Address(const char* symbol) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
}

}  // namespace cli
