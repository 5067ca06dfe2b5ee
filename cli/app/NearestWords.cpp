#include "app/NearestWords.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace cli {
namespace {

std::string Lower(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edits from a to b, a swap of two neighbours counting as one (optimal
// string alignment).
std::size_t Edits(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// At most two edits, and fewer than a third of the word: "grwo" is grow,
// but "x" is not "-i".
bool CloseEnough(std::size_t edits, std::size_t length) { return edits <= 2 && edits * 3 <= length; }

}  // namespace

std::vector<std::string_view> NearestWords(std::string_view typed, const std::vector<std::string_view>& known) {
  const std::string word = Lower(typed);
  std::vector<std::string_view> nearest;
  std::size_t fewest = 0;
  for (std::string_view candidate : known) {
    const std::size_t edits = Edits(word, Lower(candidate));
    if (!CloseEnough(edits, candidate.size())) continue;
    if (nearest.empty() || edits < fewest) nearest.clear();
    if (nearest.empty() || edits <= fewest) {
      nearest.push_back(candidate);
      fewest = edits;
    }
  }
  if (!nearest.empty() || word.size() < 2) return nearest;
  for (std::string_view candidate : known) {
    if (Lower(candidate).starts_with(word)) nearest.push_back(candidate);
  }
  return nearest;
}

}  // namespace cli
