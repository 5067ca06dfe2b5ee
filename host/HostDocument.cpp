#include "HostDocument.h"

#include <span>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The first index from i on (below n) whose unit is CR or below, or n. With
// SSE2 it passes eight units at a time: a unit minus CR, saturated at 0, is 0
// exactly for the units at or below CR.
std::ptrdiff_t SkipAboveCr(const char16_t* data, std::ptrdiff_t i, std::ptrdiff_t n) {
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i zero = _mm_setzero_si128();
  for (; n - i >= 8; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, cr), zero));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
  }
#endif
  while (i < n && data[i] > u'\r') ++i;
  return i;
}

}  // namespace

HostDocument::HostDocument(std::u16string_view text) { SetText(text); }

std::u16string HostDocument::Substr(std::int32_t at, std::int32_t count) const {
  std::u16string out;
  out.reserve(count);
  text_.CopyTo(at, count, out);
  return out;
}

void HostDocument::SetText(std::u16string_view text) {
  text_.Clear();
  lines_.Reset();
  Replace(0, 0, text);
  std::vector<std::int32_t>().swap(found_);  // a whole text's starts need not stay
}

bool HostDocument::StartsLine(std::int32_t offset) const {
  const char16_t before = text_.At(offset - 1);
  if (before == u'\n') return true;
  if (before != u'\r') return false;
  return offset == Size() || text_.At(offset) != u'\n';
}

void HostDocument::FindStarts(std::int32_t from, std::int32_t to, std::vector<std::int32_t>& found) const {
  found.clear();
  if (from > 0 && StartsLine(from)) found.push_back(from);
  // Past `from`, a line starts after every LF and after every CR not followed
  // by LF; the units above CR are passed over in blocks.
  text_.ForEachSpan(from, to - from, [&](const char16_t* data, std::ptrdiff_t n) {
    for (std::ptrdiff_t i = SkipAboveCr(data, 0, n); i < n; i = SkipAboveCr(data, i + 1, n)) {
      const auto offset = static_cast<std::int32_t>(from + i + 1);
      if (data[i] == u'\n' || (data[i] == u'\r' && StartsLine(offset))) found.push_back(offset);
    }
    from += static_cast<std::int32_t>(n);
  });
}

void HostDocument::Replace(std::int32_t at, std::int32_t count, std::u16string_view text) {
  // Only line starts in [at, at + count] depend on the replaced units (the one
  // at `at` through the unit after a CR); they are found anew afterwards.
  const std::int32_t end = at + count;
  const std::int32_t lineAt = lines_.LineOf(at);
  const std::int32_t first = (lines_.Start(lineAt) == at && at > 0) ? lineAt : lineAt + 1;
  std::int32_t last = first;
  while (last < lines_.Count() && lines_.Start(last) <= end) ++last;
  lines_.Remove(first, last - first);

  text_.Erase(at, count);
  text_.Insert(at, std::span(text.data(), text.size()));

  const auto newEnd = static_cast<std::int32_t>(at + text.size());
  FindStarts(at, newEnd, found_);
  lines_.Insert(first, found_);
  lines_.ShiftAfter(first + static_cast<std::int32_t>(found_.size()) - 1, newEnd - end);
}

std::int32_t HostDocument::LineContentEnd(std::int32_t line) const {
  if (line + 1 >= LineCount()) return Size();
  std::int32_t end = LineStart(line + 1);
  // The next line starts right after this one's terminator.
  if (text_.At(end - 1) == u'\n' && end - 2 >= LineStart(line) && text_.At(end - 2) == u'\r') {
    return end - 2;
  }
  return end - 1;
}
