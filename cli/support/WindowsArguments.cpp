#include "support/WindowsArguments.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "support/WindowsText.h"

namespace cli {
namespace {

bool IsWild(std::string_view part) { return part.find_first_of("*?") != std::string_view::npos; }

// Upper case as the file system compares names (no locale's rules).
std::wstring Upper(std::wstring_view text) {
  std::wstring upper(text);
  if (!upper.empty()) {
    const int size = static_cast<int>(text.size());
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), size, upper.data(), size, nullptr, nullptr, 0);
  }
  return upper;
}

// The files of folder (as typed, ending in a separator or empty) whose
// names match pattern, in order.
std::vector<std::string> Matching(const std::string& folder, std::string_view pattern) {
  const std::wstring wildcard = WideFromUtf8(pattern);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // Every name is listed and matched here: FindFirstFile's own matching
  // also looks at 8.3 names ("*.txt" would find "a.txtx").
  const HANDLE search = FindFirstFileExW(WidePath(folder + "*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && MatchesWildcard(found.cFileName, wildcard)) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
  });
  std::vector<std::string> paths;
  for (const std::wstring& name : names) paths.push_back(folder + Utf8FromWide(name));
  return paths;
}

}  // namespace

std::vector<std::string> ArgumentsOf(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int k = 0; k < argc; ++k) arguments.push_back(Utf8FromWide(argv[k]));
  return arguments;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  bool options = true;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (k > 0 && options && argument == "--") options = false;
    const std::size_t cut = argument.find_last_of("\\/:");
    const std::string folder = cut == std::string::npos ? "" : argument.substr(0, cut + 1);
    const std::string_view last = std::string_view(argument).substr(folder.size());
    const bool option = options && argument.starts_with("-");
    std::vector<std::string> matches;
    if (k > 0 && !option && IsWild(last)) {
      try {
        matches = Matching(folder, last);
      } catch (const std::invalid_argument&) {
        // Not UTF-8: cannot come from a wide command line; left as it is.
      }
    }
    if (matches.empty()) {
      expanded.push_back(argument);
    } else {
      expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
  }
  return expanded;
}

bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern) {
  const std::wstring n = Upper(name), p = Upper(pattern);
  // Greedy with one step back to the last *: linear in practice.
  std::size_t i = 0, j = 0, star = std::wstring::npos, resume = 0;
  while (i < n.size()) {
    if (j < p.size() && (p[j] == L'?' || p[j] == n[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == L'*') {
      star = j++;
      resume = i;
    } else if (star != std::wstring::npos) {
      j = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == L'*') ++j;
  return j == p.size();
}

}  // namespace cli
