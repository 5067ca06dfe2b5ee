/*
 * Implements a pointer list over one realloc'd block, plus its error type. Add and Insert grow the
 * block through the virtual Grow, which asks SetCapacity for the new size. Clear deletes every
 * element and then frees the block. Each non-null element added or deleted is passed to the
 * virtual Notify after the array changes, and every failed check calls the virtual Error, which
 * throws TListError.
 */
#include "ListClone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#define LIST_ERROR_TEXT "List\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"
#define LIST_ERROR_FILE "MyLibrary\\TemplateList\\ListClone"
#define LIST_ERROR_LINE 127
#define LIST_ERROR_STRINGIZE(x) #x
#define LIST_ERROR_LINE_TEXT(x) LIST_ERROR_STRINGIZE(x)

// "%s (%s, line %d)" of the three parts, joined when compiled.
const char* TListError::what() const noexcept {
  // Adjacent literals join when compiled, so what() returns a static text and allocates nothing.
  return LIST_ERROR_TEXT " (" LIST_ERROR_FILE ", line " LIST_ERROR_LINE_TEXT(LIST_ERROR_LINE) ")";
}
const char* TListError::Text() { return LIST_ERROR_TEXT; }
const char* TListError::SourceFile() { return LIST_ERROR_FILE; }
int TListError::SourceLine() { return LIST_ERROR_LINE; }

TListClone::~TListClone() {
  // The destructor cannot reach an override any more; the base Clear is what
  // the list itself needs.
  TListClone::Clear();
}

std::int32_t TListClone::Add(void* item) {
  if (count_ == capacity_) Grow();
  const std::int32_t index = count_;
  items_[count_++] = item;
  if (item) Notify(item, lnAdded);
  return index;
}

void TListClone::Insert(std::int32_t index, void* item) {
  // An index equal to the count appends.
  if (index < 0 || index > count_) Error();
  if (count_ == capacity_) Grow();
  if (index < count_) {
    std::memmove(items_ + index + 1, items_ + index,
                 static_cast<std::size_t>(count_ - index) * sizeof(void*));
  }
  items_[index] = item;
  ++count_;
  if (item) Notify(item, lnAdded);
}

void TListClone::Delete(std::int32_t index) {
  if (index < 0 || index >= count_) Error();
  void* item = items_[index];
  --count_;
  if (index < count_) {
    std::memmove(items_ + index, items_ + index + 1,
                 static_cast<std::size_t>(count_ - index) * sizeof(void*));
  }
  // Notify runs after the slot is closed, so an override sees the list without the item.
  if (item) Notify(item, lnDeleted);
}

void* TListClone::Get(std::int32_t index) const {
  if (index < 0 || index >= count_) Error();
  return items_[index];
}

void TListClone::SetCapacity(std::int32_t newCapacity) {
  if (newCapacity < count_ || newCapacity > kMaxListCapacity) Error();
  if (newCapacity == capacity_) return;
  if (newCapacity == 0) {
    std::free(items_);
    items_ = nullptr;
  } else {
    void* grown = std::realloc(items_, static_cast<std::size_t>(newCapacity) * sizeof(void*));
    // A failed realloc keeps the old block, so the list is unchanged when this throws.
    if (!grown) throw std::bad_alloc();
    items_ = static_cast<void**>(grown);
  }
  capacity_ = newCapacity;
}

void TListClone::Grow() {
  const std::int32_t c = capacity_;
  std::int32_t delta;
  // Capacities run 0, 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 8, of 16 up to 64, then a
  // quarter.
  if (c > 64)
    delta = c / 4;
  else if (c > 8)
    delta = 16;
  else
    delta = 4;
  // Widened: near the limit the sum must fail the capacity check, not wrap.
  const std::int64_t wanted = static_cast<std::int64_t>(c) + delta;
  SetCapacity(static_cast<std::int32_t>(std::min<std::int64_t>(wanted, kMaxListCapacity + 1LL)));
}

void TListClone::Notify(void*, TListNotification) {}

void TListClone::Clear() {
  while (count_ > 0) Delete(count_ - 1);
  SetCapacity(0);
}

void TListClone::Error() const { throw TListError(); }
