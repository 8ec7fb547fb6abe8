// The stand-in's cells: every CellRecord in a byte arena, found through an
// index of (key, offset) entries sorted by key (row << 8 | column).
//
// Cells arrive in row-then-column order on every load, so the usual store is
// an append to the arena and to the index, and walking the sheet is a step
// through an array. A store out of order (an import, a sorted range put back)
// goes to a short sorted side list first, which is merged into the index
// when it grows or when the sheet is read. Replacing a cell overwrites its
// record in place when the new one is no longer; a longer one is appended and
// the old bytes are left as garbage, reclaimed when they make up half the
// arena. The arena is a list of 1 MiB blocks that never move (a record never
// straddles two), so it grows without copying and without slack beyond its
// last block.
//
// Each cell costs its record plus one 8-byte index entry (the key in the top
// 24 bits, the arena offset in the low 40).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace host {

// Bytes in blocks of 1 MiB, addressed by offset; an append that does not fit
// in the last block starts a new one.
class RecordArena {
 public:
  static constexpr int kBlockBits = 20;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;

  RecordArena() = default;
  RecordArena(const RecordArena& other);
  RecordArena& operator=(const RecordArena& other);
  RecordArena(RecordArena&& other) noexcept { swap(other); }
  RecordArena& operator=(RecordArena&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }

  uint8_t* at(uint64_t offset) const {
    return blocks_[offset >> kBlockBits].get() + (offset & (kBlockSize - 1));
  }
  // Copies `count` bytes (at most a block) in; returns their offset.
  uint64_t append(const uint8_t* bytes, size_t count);
  // Bytes appended since the last clear.
  uint64_t used() const { return used_; }
  void clear();
  void swap(RecordArena& other) noexcept;

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t fill_ = kBlockSize;  // bytes used in the last block
  uint64_t used_ = 0;
};

class CellStore {
 public:
  CellStore() = default;
  CellStore(const CellStore&) = default;
  CellStore(CellStore&&) noexcept = default;
  // A sheet put back in place of another: every position may have moved.
  CellStore& operator=(const CellStore& other);
  CellStore& operator=(CellStore&& other) noexcept;

  // Cells held.
  size_t size() const { return index_.size() + side_.size(); }
  bool empty() const { return size() == 0; }
  void clear();

  // Stores a copy of the `length` bytes at `record` (a CellRecord, its
  // length word first) under `key`, replacing a cell there. A new cell is
  // refused (false) when `limit` cells are held already.
  bool put(uint32_t key, const uint8_t* record, uint16_t length, uint64_t limit);

  // Reading: the index, in key order. Any call below first merges the side
  // list, so positions hold until the next put or erase.
  size_t count() const {
    merge();
    return index_.size();
  }
  uint32_t key_at(size_t i) const {
    merge();
    return key_of(index_[i]);
  }
  std::span<const uint8_t> record_at(size_t i) const {
    merge();
    const uint64_t offset = index_[i] & kOffsetMask;
    return {arena_.at(offset), length_at(offset)};
  }
  // The record at position i, to change in place (its length and kind
  // stay: a formula's value is rewritten this way).
  uint8_t* writable_at(size_t i) {
    merge();
    return arena_.at(index_[i] & kOffsetMask);
  }
  // First position whose key is >= `key` (count() when none).
  size_t lower_bound(uint32_t key) const;
  // Removes the cells at positions [from, to).
  void erase(size_t from, size_t to);
  // Changes whenever cells may have moved to other positions (a merge of the
  // side list, an erase, a clear); an append leaves every position as it was.
  uint64_t layout() const {
    merge();
    return layout_;
  }

 private:
  static constexpr int kOffsetBits = 40;
  static constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
  static constexpr size_t kSideLimit = 4096;  // side entries before a merge

  static uint32_t key_of(uint64_t entry) { return static_cast<uint32_t>(entry >> kOffsetBits); }
  static uint64_t entry(uint32_t key, uint64_t offset) {
    return (static_cast<uint64_t>(key) << kOffsetBits) | offset;
  }
  uint16_t length_at(uint64_t offset) const {
    const uint8_t* r = arena_.at(offset);
    return static_cast<uint16_t>(r[0] | (r[1] << 8));
  }
  // The entry of `key` in `list` (sorted), or nullptr.
  static uint64_t* find(std::vector<uint64_t>& list, uint32_t key);
  uint64_t append(const uint8_t* record, uint16_t length);
  void replace(uint64_t* e, const uint8_t* record, uint16_t length);
  void merge() const {
    if (!side_.empty()) merge_side();
  }
  void merge_side() const;
  void compact();

  RecordArena arena_;
  mutable std::vector<uint64_t> index_;  // sorted by key
  mutable std::vector<uint64_t> side_;   // sorted by key, no key of index_
  size_t garbage_ = 0;                   // arena bytes no entry points at
  mutable uint64_t layout_ = 0;
};

// What takes a load's cells in place of the sheet's store: each record as
// StoreCell checked it, under its key. A load that reads the sheet while it
// stores (FirstCell, NextCell, SortRange) or begins again is told with
// spoil(): what was taken no longer stands for the sheet it would have left.
class CellReceiver {
 public:
  virtual ~CellReceiver() = default;
  virtual void take(uint32_t key, std::span<const uint8_t> record) = 0;
  virtual void spoil() = 0;
};

}  // namespace host
