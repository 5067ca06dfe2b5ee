// C++ runtime pieces that the Windows DLL defines itself, so that the linker
// does not take the static runtime's larger ones. The runtime's own would
// bring in a name demangler, printf and the whole of its std::string and
// standard exception code (the linker keeps every function that has unwind
// data, so these cannot be dropped later): over half of the DLL's size.
//
// Every failure still throws and unwinds as before, and every export stops it
// (Exports.cpp); only the type of the containers' own check failures changes,
// which nothing catches by type.
#include <bits/functexcept.h>  // the helpers' declarations: the compiler checks ours match

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// A container's check failed: a length past max_size, an index out of range,
// a string built from a null pointer. The text is the library's.
class TLibraryCheckFailed : public std::exception {
 public:
  explicit TLibraryCheckFailed(const char* text) noexcept : text_(text) {}
  const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

}  // namespace

namespace __gnu_cxx {

// No console to print an uncaught exception's type on; termination can only
// come from a broken invariant.
void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx

// The throwing helpers that the standard containers call.
namespace std {

[[noreturn]] void __throw_bad_alloc() { throw std::bad_alloc(); }
[[noreturn]] void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
[[noreturn]] void __throw_length_error(const char* text) { throw TLibraryCheckFailed(text); }
[[noreturn]] void __throw_logic_error(const char* text) { throw TLibraryCheckFailed(text); }
[[noreturn]] void __throw_out_of_range(const char* text) { throw TLibraryCheckFailed(text); }
[[noreturn]] void __throw_out_of_range_fmt(const char* format, ...) {
  throw TLibraryCheckFailed(format);
}
[[noreturn]] void __throw_invalid_argument(const char* text) { throw TLibraryCheckFailed(text); }

}  // namespace std
