// A sequence kept in one array with a gap at the last edit, so that edits
// close to each other only move the elements between them.
// Invariant: the elements are body_[0, gapStart_) followed by
// body_[gapStart_ + gapLength_, body_.size()).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

// std::allocator, except that elements made without a value are left
// uninitialised: a new body's gap is always written before it is read, and
// zeroing it cost as much as copying the text in.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};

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
    ForEachSpan(at, count, [&out](const T* data, std::ptrdiff_t n) { out.append(data, n); });
  }

  // Copies [at, at + count) to dest, which holds count elements.
  void CopyOut(std::ptrdiff_t at, std::ptrdiff_t count, T* dest) const {
    ForEachSpan(at, count, [&dest](const T* data, std::ptrdiff_t n) { dest = std::copy_n(data, n, dest); });
  }

  // True when the elements are exactly items.
  bool Equals(std::span<const T> items) const {
    if (static_cast<std::ptrdiff_t>(items.size()) != Size()) return false;
    return std::equal(body_.begin(), body_.begin() + gapStart_, items.begin()) &&
           std::equal(body_.begin() + gapStart_ + gapLength_, body_.end(), items.begin() + gapStart_);
  }

  void Clear() {
    Body().swap(body_);  // the memory goes too
    gapStart_ = 0;
    gapLength_ = 0;
  }

  // Calls visit(data, n) for the one or two contiguous parts of [at, at + count).
  template <typename Visit>
  void ForEachSpan(std::ptrdiff_t at, std::ptrdiff_t count, Visit&& visit) const {
    const std::ptrdiff_t end = at + count;
    const std::ptrdiff_t before = std::min(end, gapStart_);
    if (at < before) visit(body_.data() + at, before - at);
    const std::ptrdiff_t after = std::max(at, gapStart_);
    if (after < end) visit(body_.data() + after + gapLength_, end - after);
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

  // Puts a gap of at least `needed` elements at `at`. The new gap is an
  // eighth of the size: appending stays amortised linear while the spare
  // room stays small, and the body is sized exactly (no doubling).
  void MakeGap(std::ptrdiff_t at, std::ptrdiff_t needed) {
    if (gapLength_ >= needed) return MoveGap(at);
    const std::ptrdiff_t size = Size();
    const std::ptrdiff_t gap = needed + size / 8 + 16;
    Body body(static_cast<std::size_t>(size + gap));
    CopyOut(0, at, body.data());
    CopyOut(at, size - at, body.data() + at + gap);
    body_.swap(body);
    gapStart_ = at;
    gapLength_ = gap;
  }

  using Body = std::vector<T, UninitialisedAllocator<T>>;
  Body body_;
  std::ptrdiff_t gapStart_ = 0;
  std::ptrdiff_t gapLength_ = 0;
};
