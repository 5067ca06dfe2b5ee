// A sequence kept in one array with a gap at the last edit, so that edits
// close to each other only move the elements between them.
// Invariant: the elements are body_[0, gapStart_) followed by
// body_[gapStart_ + gapLength_, body_.size()).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

template <typename T>
class SplitVector {
 public:
  std::ptrdiff_t Size() const { return static_cast<std::ptrdiff_t>(body_.size()) - gapLength_; }

  T At(std::ptrdiff_t i) const { return i < gapStart_ ? body_[i] : body_[i + gapLength_]; }
  T& operator[](std::ptrdiff_t i) { return i < gapStart_ ? body_[i] : body_[i + gapLength_]; }

  void Insert(std::ptrdiff_t at, std::span<const T> items) {
    if (items.empty()) return;
    MakeGap(at, static_cast<std::ptrdiff_t>(items.size()));
    std::copy(items.begin(), items.end(), body_.begin() + gapStart_);
    gapStart_ += static_cast<std::ptrdiff_t>(items.size());
    gapLength_ -= static_cast<std::ptrdiff_t>(items.size());
  }

  void Erase(std::ptrdiff_t at, std::ptrdiff_t count) {
    if (count <= 0) return;
    MoveGap(at);
    gapLength_ += count;
  }

  // Copies [at, at + count) into out, appending.
  template <typename Out>
  void CopyTo(std::ptrdiff_t at, std::ptrdiff_t count, Out& out) const {
    const std::ptrdiff_t end = at + count;
    const std::ptrdiff_t before = std::min(end, gapStart_);
    if (at < before) out.insert(out.end(), body_.begin() + at, body_.begin() + before);
    const std::ptrdiff_t after = std::max(at, gapStart_);
    if (after < end)
      out.insert(out.end(), body_.begin() + after + gapLength_, body_.begin() + end + gapLength_);
  }

  void Clear() {
    body_.clear();
    gapStart_ = 0;
    gapLength_ = 0;
  }

 private:
  void MoveGap(std::ptrdiff_t at) {
    if (at < gapStart_) {
      std::move_backward(body_.begin() + at, body_.begin() + gapStart_,
                         body_.begin() + gapStart_ + gapLength_);
    } else if (at > gapStart_) {
      std::move(body_.begin() + gapStart_ + gapLength_, body_.begin() + at + gapLength_,
                body_.begin() + gapStart_);
    }
    gapStart_ = at;
  }

  // Puts a gap of at least `needed` elements at `at`; growth doubles, so
  // appending stays cheap.
  void MakeGap(std::ptrdiff_t at, std::ptrdiff_t needed) {
    MoveGap(at);
    if (gapLength_ >= needed) return;
    const std::ptrdiff_t grow =
        std::max<std::ptrdiff_t>(needed - gapLength_, static_cast<std::ptrdiff_t>(body_.size()) / 2 + 16);
    const std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(body_.size()) - gapStart_ - gapLength_;
    body_.resize(body_.size() + grow);
    std::move_backward(body_.end() - grow - tail, body_.end() - grow, body_.end());
    gapLength_ += grow;
  }

  std::vector<T> body_;
  std::ptrdiff_t gapStart_ = 0;
  std::ptrdiff_t gapLength_ = 0;
};
