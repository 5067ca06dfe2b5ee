// Windows has no iconv: the same conversions through Windows' code pages
// (MultiByteToWideChar), and UTF-16 and UTF-32 by the tool's own code (the
// code pages 1200, 1201, 12000 and 12001 serve managed programs only).
// Encodings that Windows converts only without checking the bytes (the
// ISO-2022 family and other stateful ones) are unknown here: a text that
// does not convert back must stop the tool, not be rewritten.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "encoding/Encoding.h"
#include "encoding/Iconv.h"

namespace cli {
namespace {

// One side of a conversion: its bytes to Windows' UTF-16 and back.
class TCodec {
 public:
  virtual ~TCodec() = default;
  // Nothing when bytes hold something that is not a character of this encoding.
  virtual std::optional<std::wstring> Decode(std::string_view bytes) const = 0;
  // Nothing when text holds a character this encoding lacks.
  virtual std::optional<std::string> Encode(std::wstring_view text) const = 0;
  // The length of the character that starts bytes (it may run past their end).
  virtual std::size_t CharLength(std::string_view bytes) const = 0;
};

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// A Windows code page whose conversions check the bytes (MB_ERR_INVALID_CHARS).
class TCodePage : public TCodec {
 public:
  TCodePage(UINT page, UINT maxCharSize) : page_(page), maxCharSize_(maxCharSize) {}

  std::optional<std::wstring> Decode(std::string_view bytes) const override {
    if (bytes.empty()) return std::wstring();
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length);
    return text;
  }

  std::optional<std::string> Encode(std::wstring_view text) const override {
    if (text.empty()) return std::string();
    // UTF-8 refuses unpaired surrogates itself; the others say when they
    // had to put a default character for one they lack.
    const bool utf8 = page_ == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* const usedDefault = utf8 ? nullptr : &defaulted;
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(page_, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
    if (length == 0 || defaulted) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(page_, flags, text.data(), size, bytes.data(), length, nullptr, usedDefault);
    return bytes;
  }

  std::size_t CharLength(std::string_view bytes) const override {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (page_ == CP_UTF8) return Utf8Length(lead);
    if (page_ == 20932) return lead == 0x8F ? 3 : lead == 0x8E || lead >= 0xA1 ? 2 : 1;  // EUC-JP
    return maxCharSize_ == 2 && IsDBCSLeadByteEx(page_, lead) ? 2 : 1;
  }

 private:
  UINT page_;
  UINT maxCharSize_;
};

// UTF-16 or UTF-32 in either byte order; unpaired surrogates are refused
// both ways. With `marked` (plain "UTF-16", "UTF-32") a leading byte-order
// mark decides the order and is dropped, big-endian without one, and the
// encoded text starts with a big-endian mark.
class TUtf : public TCodec {
 public:
  TUtf(std::size_t unit, bool bigEndian, bool marked) : unit_(unit), bigEndian_(bigEndian), marked_(marked) {}

  std::optional<std::wstring> Decode(std::string_view bytes) const override {
    bool bigEndian = bigEndian_;
    if (marked_ && bytes.size() >= unit_) {
      const char32_t mark = Unit(bytes, 0, true);
      if (mark == 0xFEFF || mark == (unit_ == 2 ? 0xFFFEu : 0xFFFE0000u)) {
        bigEndian = mark == 0xFEFF;
        bytes.remove_prefix(unit_);
      }
    }
    if (bytes.size() % unit_ != 0) return std::nullopt;
    std::wstring text;
    text.reserve(bytes.size() / unit_ * (unit_ == 2 ? 1 : 2));
    for (std::size_t at = 0; at < bytes.size(); at += unit_) {
      const char32_t code = Unit(bytes, at, bigEndian);
      if (unit_ == 4) {
        if (code > 0x10FFFF || IsSurrogate(code)) return std::nullopt;
        AppendCharacter(text, code);
      } else {
        text.push_back(static_cast<wchar_t>(code));
      }
    }
    if (unit_ == 2 && !Paired(text)) return std::nullopt;
    return text;
  }

  std::optional<std::string> Encode(std::wstring_view text) const override {
    if (!Paired(text)) return std::nullopt;
    std::string bytes;
    if (marked_) AppendUnit(bytes, 0xFEFF, true);
    for (std::size_t k = 0; k < text.size(); ++k) {
      const char32_t u = text[k];
      const bool pair = unit_ == 4 && u >= 0xD800 && u <= 0xDBFF;
      const char32_t code = pair ? 0x10000 + ((u - 0xD800) << 10) + (text[++k] - 0xDC00) : u;
      AppendUnit(bytes, code, marked_ || bigEndian_);
    }
    return bytes;
  }

  std::size_t CharLength(std::string_view bytes) const override {
    if (unit_ == 4 || bytes.size() < 2) return unit_;
    const char32_t u = Unit(bytes, 0, bigEndian_);
    return u >= 0xD800 && u <= 0xDBFF ? 4 : 2;
  }

 private:
  static bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

  static bool Paired(std::wstring_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
      const wchar_t u = text[k];
      if (u >= 0xDC00 && u <= 0xDFFF) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 == text.size() || text[k + 1] < 0xDC00 || text[k + 1] > 0xDFFF) return false;
        ++k;
      }
    }
    return true;
  }

  static void AppendCharacter(std::wstring& text, char32_t code) {
    if (code < 0x10000) {
      text.push_back(static_cast<wchar_t>(code));
    } else {
      text.push_back(static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    }
  }

  char32_t Unit(std::string_view bytes, std::size_t at, bool bigEndian) const {
    char32_t code = 0;
    for (std::size_t k = 0; k < unit_; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? k : unit_ - 1 - k)]);
      code = (code << 8) | byte;
    }
    return code;
  }

  void AppendUnit(std::string& bytes, char32_t code, bool bigEndian) const {
    for (std::size_t k = 0; k < unit_; ++k) {
      const std::size_t shift = 8 * (bigEndian ? unit_ - 1 - k : k);
      bytes.push_back(static_cast<char>((code >> shift) & 0xFF));
    }
  }

  std::size_t unit_;
  bool bigEndian_;
  bool marked_;
};

// "utf_16-le" and "UTF16LE" are the same name.
std::string Canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != '-' && c != '_') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

// The digits after prefix, as a number; 0 when name is not prefix and digits.
UINT NumberAfter(const std::string& name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return 0;
  UINT number = 0;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
  return error == std::errc() && stop == end ? number : 0;
}

// The code page Windows knows the encoding by; 0 for none.
UINT CodePageOf(const std::string& name) {
  struct TNamed {
    std::string_view name;
    UINT page;
  };
  static constexpr TNamed kNamed[] = {
      {"UTF8", CP_UTF8},       {"CP932", 932},       {"MS932", 932},      {"WINDOWS31J", 932},
      {"SHIFTJIS", 932},       {"SJIS", 932},        {"MSKANJI", 932},    {"CSSHIFTJIS", 932},
      {"EUCJP", 20932},        {"UJIS", 20932},      {"ASCII", 20127},    {"USASCII", 20127},
      {"LATIN1", 28591},       {"KOI8R", 20866},     {"KOI8U", 21866},    {"GBK", 936},
      {"GB2312", 936},         {"EUCCN", 936},       {"BIG5", 950},       {"EUCKR", 949},
      {"UHC", 949},            {"TIS620", 874},
  };
  for (const TNamed& named : kNamed) {
    if (name == named.name) return named.page;
  }
  static constexpr UINT kIso8859[] = {0, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598,
                                      28599, 0, 0, 0, 28603, 0, 28605};
  if (const UINT part = NumberAfter(name, "ISO8859"); part > 0 && part < std::size(kIso8859)) return kIso8859[part];
  for (std::string_view prefix : {"CP", "WINDOWS", "IBM"}) {
    if (const UINT page = NumberAfter(name, prefix)) return page;
  }
  return 0;
}

std::unique_ptr<TCodec> CodecByName(const std::string& name) {
  const std::string canonical = Canonical(name);
  for (std::size_t unit : {2, 4}) {
    const std::string utf = unit == 2 ? "UTF16" : "UTF32";
    if (canonical == utf) return std::make_unique<TUtf>(unit, true, true);
    if (canonical == utf + "LE") return std::make_unique<TUtf>(unit, false, false);
    if (canonical == utf + "BE") return std::make_unique<TUtf>(unit, true, false);
  }
  const UINT page = CodePageOf(canonical);
  CPINFOEXW info{};
  if (page == 0 || !GetCPInfoExW(page, 0, &info)) return nullptr;
  // Pages of more than two bytes a character, other than UTF-8 and EUC-JP,
  // and the stateful ones are not checked byte by byte by Windows.
  const bool checked = page == CP_UTF8 || page == 20932 || (info.MaxCharSize <= 2 && page < 50000);
  if (!checked) return nullptr;
  return std::make_unique<TCodePage>(page, info.MaxCharSize);
}

struct TConverter {
  std::unique_ptr<TCodec> to;
  std::unique_ptr<TCodec> from;

  std::optional<std::string> Whole(std::string_view in) const {
    const auto text = from->Decode(in);
    return text ? to->Encode(*text) : std::nullopt;
  }
};

TConverter& Converter(void* handle) { return *static_cast<TConverter*>(handle); }

}  // namespace

TIconv::TIconv(const std::string& to, const std::string& from) {
  auto converter = std::make_unique<TConverter>(TConverter{CodecByName(to), CodecByName(from)});
  if (!converter->to || !converter->from) throw std::invalid_argument("unknown encoding: " + from + " to " + to);
  handle_ = converter.release();
}

TIconv::~TIconv() { delete &Converter(handle_); }

TConversion TIconv::TryConvert(std::string_view in) {
  const TConverter& converter = Converter(handle_);
  TConversion result;
  if (auto whole = converter.Whole(in)) {
    result.out = std::move(*whole);
    return result;
  }
  // The first character that fails: the longest run of whole characters
  // from the start that converts, found by halving (a failing text only).
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < in.size(); at += converter.from->CharLength(in.substr(at))) starts.push_back(at);
  std::size_t good = 0, bad = starts.size();  // starts[good] converts; `bad` is where it surely fails
  while (bad - good > 1) {
    const std::size_t middle = (good + bad) / 2;
    (converter.Whole(in.substr(0, starts[middle])) ? good : bad) = middle;
  }
  result.stoppedAt = starts[good];
  result.out = *converter.Whole(in.substr(0, result.stoppedAt));
  result.incomplete = result.stoppedAt + converter.from->CharLength(in.substr(result.stoppedAt)) > in.size();
  return result;
}

bool IconvKnows(const std::string& name) { return CodecByName(name) != nullptr; }

std::string WhyRefused(const std::string& name) {
  const std::string canonical = Canonical(name);
  // Names of the ISO-2022 family and the other encodings whose code pages
  // are past 50000 (stateful, or of characters up to four bytes long).
  static constexpr std::string_view kUnchecked[] = {"ISO2022JP", "ISO2022JP1", "ISO2022JP2", "ISO2022JP3",
                                                    "CSISO2022JP", "CSISO2022JP2", "ISO2022KR", "CSISO2022KR",
                                                    "ISO2022CN", "ISO2022CNEXT", "HZ", "HZGB2312",
                                                    "GB18030", "UTF7"};
  const UINT page = CodePageOf(canonical);
  CPINFOEXW info{};
  const bool windowsHasIt = page != 0 && GetCPInfoExW(page, 0, &info);
  const bool named = std::find(std::begin(kUnchecked), std::end(kUnchecked), canonical) != std::end(kUnchecked);
  if (IconvKnows(name) || (!named && !windowsHasIt)) return {};
  return "is refused on Windows: Windows converts it without checking the bytes, so a text that does not "
         "convert back would be rewritten";
}

std::string_view OtherEncodingsInWords() {
  return "UTF-32, or a Windows code page whose bytes Windows checks (windows-1252, cp936, ISO-8859-15...)";
}

}  // namespace cli
