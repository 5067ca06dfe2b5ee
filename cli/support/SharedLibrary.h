// A shared library opened at run time, so that a run that never needs it
// never pays for loading it (the dynamic loader's work at every start).
#pragma once

#include <string>

namespace cli {

// Invariant: handle_ is null exactly when the library could not be opened,
// and then error_ says why.
class TSharedLibrary {
 public:
  // name: a file name as the dynamic loader looks it up ("libuchardet.so.0").
  explicit TSharedLibrary(const std::string& name);
  ~TSharedLibrary();
  TSharedLibrary(const TSharedLibrary&) = delete;
  TSharedLibrary& operator=(const TSharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // The loader's message when Loaded() is false.
  const std::string& Error() const { return error_; }

  // The function of that (mangled) name, or null when the library is not
  // loaded or has no such symbol.
  template <class Function>
  Function* Find(const char* symbol) const {
    return reinterpret_cast<Function*>(Address(symbol));
  }

 private:
  void* Address(const char* symbol) const;

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace cli
