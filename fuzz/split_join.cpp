// Any UTF-16 text survives the line list: split and join give it back, every
// line but the last ends with its terminator, CR and LF occur only in
// terminators, and the split agrees with the literal separator scan and with
// the backward scan that the operations use.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "LineSplit.h"
#include "WideStringRecordList.h"

namespace {

std::size_t TerminatorLength(TLineBreakKind kind) {
  return kind == lbCRLF ? 2 : kind == lbNone ? 0 : 1;
}

bool HasCrOrLf(WideView s) { return s.find_first_of(u"\r\n") != WideView::npos; }

// The split as the line list describes it: at each position the first of
// LineSeparators that MatchAt finds there ends a line.
std::vector<WideString> LiteralSplit(WideView text) {
  std::vector<WideString> lines;
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 1, last = 0, i = 1;
  while (i <= length) {
    const WideString* found = nullptr;
    for (const WideString& separator : LineSeparators) {
      if (MatchAt(separator, text, i)) {
        found = &separator;
        break;
      }
    }
    if (found) {
      last = i + static_cast<std::int32_t>(found->size()) - 1;
      lines.emplace_back(text.substr(start - 1, last - start + 1));
      i = last + 1;
      start = i;
    } else {
      last = i;
      ++i;
    }
  }
  if (last - start + 1 >= 1) lines.emplace_back(text.substr(start - 1, last - start + 1));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const WideString text = fuzz::WideFromBytes(data, size);

  TCommonStringRecordList list;
  list.SetText(text);
  FUZZ_CHECK(list.GetText() == text);

  std::vector<WideString> lines;
  for (std::int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  FUZZ_CHECK(lines.empty() == text.empty());

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const WideString& line = lines[i];
    FUZZ_CHECK(!line.empty());
    const TLineBreakKind kind = GetLineBreakKind(line);
    if (i + 1 < lines.size()) FUZZ_CHECK(kind != lbNone);
    FUZZ_CHECK(!HasCrOrLf(WideView(line).substr(0, line.size() - TerminatorLength(kind))));
    // A CR that ends a line would have joined an LF after it into CR LF.
    if (kind == lbCR && i + 1 < lines.size()) FUZZ_CHECK(lines[i + 1][0] != u'\n');
  }

  FUZZ_CHECK(lines == LiteralSplit(text));

  std::vector<WideString> backwards;
  units::ForEachLineBackwards(WideView(text), [&](WideView line, bool isFirst) {
    FUZZ_CHECK(isFirst == (line.data() == text.data()));
    backwards.emplace_back(line);
  });
  std::reverse(backwards.begin(), backwards.end());
  FUZZ_CHECK(backwards == lines);

  // Splitting again on a list that holds lines discards them first.
  list.SetText(u"x\r\n");
  FUZZ_CHECK(list.Count() == 1 && list.GetText() == u"x\r\n");
  return 0;
}
