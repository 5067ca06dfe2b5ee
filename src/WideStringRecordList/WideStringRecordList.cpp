/*
 * Keeps each line as a heap-allocated WideString whose pointer lives in a TListClone. Add, Insert,
 * Delete and Clear pair every storage change with the allocation or deletion of its cell. SetText
 * splits with the shared line scanner, so GetText joins the same lines back into the original
 * text.
 */
#include "WideStringRecordList.h"

#include "LineSplit.h"

const WideString LineSeparators[3] = {u"\r\n", u"\r", u"\n"};

TRecordList::TRecordList() : storage_(std::make_unique<TListClone>()) {}

TRecordList::~TRecordList() { Clear(); }

WideString& TRecordList::Cell(std::int32_t index) const {
  return *static_cast<WideString*>(storage_->Get(index));
}

std::int32_t TRecordList::Add(WideView s) {
  auto cell = std::make_unique<WideString>(s);
  const std::int32_t index = storage_->Add(cell.get());
  // Ownership passes to the list only once the pointer is stored; had storage_->Add thrown, cell
  // would still have freed the string.
  cell.release();
  return index;
}

void TRecordList::Insert(std::int32_t index, WideView s) {
  auto cell = std::make_unique<WideString>(s);
  storage_->Insert(index, cell.get());
  cell.release();
}

void TRecordList::Delete(std::int32_t index) {
  // The pointer is taken before the slot is removed, since afterwards index no longer names this
  // cell.
  WideString* cell = &Cell(index);
  storage_->Delete(index);
  delete cell;
}

void TRecordList::Clear() {
  for (std::int32_t i = 0; i < storage_->Count(); ++i) delete &Cell(i);
  storage_->Clear();
}

WideString TRecordList::Get(std::int32_t index) const { return Cell(index); }

void TRecordList::Put(std::int32_t index, WideView s) { Cell(index) = s; }

WideString TRecordList::GetText() const {
  std::size_t total = 0;
  for (std::int32_t i = 0; i < Count(); ++i) total += Cell(i).size();
  WideString text;
  text.reserve(total);
  for (std::int32_t i = 0; i < Count(); ++i) text += Cell(i);
  return text;
}

void TRecordList::SetText(WideView text) {
  Clear();
  // Separators are found by their code units, which is exactly what a match
  // of CR LF, CR or LF at a position means; one pass, no per-character call.
  units::ForEachLine(text, [this](WideView line) { Add(line); });
}

void InsertOrAdd(TCommonStringRecordList& list, std::int32_t index, WideView s) {
  if (index == list.Count())
    list.Add(s);
  else
    list.Insert(index, s);
}
