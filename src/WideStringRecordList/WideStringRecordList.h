// The line list: one text as an ordered list of lines, each keeping its own
// terminator, so that splitting and joining gives the text back unchanged.
// Invariant: every element of Storage is a non-null cell owned by the list.
#pragma once

#include <cstdint>
#include <memory>

#include "ListClone.h"
#include "StringUnitLight.h"

// The separators in the order in which SetText tests them: CR LF, CR, LF.
extern const WideString LineSeparators[3];

class TRecordList {
 public:
  TRecordList();
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;
  virtual ~TRecordList();

  std::int32_t Add(WideView s);
  void Insert(std::int32_t index, WideView s);
  void Delete(std::int32_t index);
  void Clear();
  WideString Get(std::int32_t index) const;
  // The line itself, no copy: valid until the list changes.
  const WideString& At(std::int32_t index) const { return Cell(index); }
  void Put(std::int32_t index, WideView s);
  std::int32_t Count() const { return storage_->Count(); }

  // All lines joined, in one allocation.
  WideString GetText() const;
  // Clears the list, then splits text into lines.
  void SetText(WideView text);

  const TListClone& Storage() const { return *storage_; }

 private:
  WideString& Cell(std::int32_t index) const;

  std::unique_ptr<TListClone> storage_;
};

class TCommonStringRecordList : public TRecordList {};

// Add of s when index = Count, otherwise Insert of s at index.
void InsertOrAdd(TCommonStringRecordList& list, std::int32_t index, WideView s);
