// TListClone: a growable array of untyped element pointers.
// Invariant: 0 <= Count <= Capacity <= kMaxListCapacity; Items is null exactly
// when Capacity is 0, and elements 0 .. Count - 1 lie at its front.
#pragma once

#include <cstdint>
#include <exception>

// The list error: raised by every failed check of TListClone, with one text
// for all of them. Its message is "Listエラー (<module>, line 127)". A fixed
// text rather than a std::logic_error's string: the Windows DLL then needs
// none of the runtime's string and standard exception code.
class TListError : public std::exception {
 public:
  const char* what() const noexcept override;
  static const char* Text();        // "Listエラー" (UTF-8)
  static const char* SourceFile();  // the module path the error names
  static int SourceLine();          // 127
};

constexpr std::int32_t kMaxListCapacity = 134217727;  // 0x7FFFFFF

class TListClone {
 public:
  enum TListNotification { lnAdded = 0, lnDeleted = 2 };

  TListClone() = default;
  TListClone(const TListClone&) = delete;
  TListClone& operator=(const TListClone&) = delete;
  virtual ~TListClone();

  std::int32_t Add(void* item);
  void Insert(std::int32_t index, void* item);
  void Delete(std::int32_t index);
  void* Get(std::int32_t index) const;
  std::int32_t Count() const { return count_; }
  std::int32_t Capacity() const { return capacity_; }
  void SetCapacity(std::int32_t newCapacity);

  // Virtual operations, in slot order.
  virtual void Grow();
  virtual void Notify(void* item, TListNotification action);
  virtual void Clear();
  [[noreturn]] virtual void Error() const;

 private:
  void** items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};
