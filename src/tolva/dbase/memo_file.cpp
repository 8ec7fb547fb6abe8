#include "tolva/dbase/memo_file.h"

#include <cstring>

namespace tolva::dbase {
namespace {

constexpr uint32_t kDbt3Block = 512;
constexpr size_t kDbt4BlockSizeAt = 20;
constexpr size_t kFptBlockSizeAt = 6;
constexpr size_t kBlockHeadSize = 8;
constexpr uint8_t kDbt4Mark[4] = {0xFF, 0xFF, 0x08, 0x00};

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

const uint8_t* at(std::string_view bytes, size_t offset) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

// The text from `from` to the first of the end marks in `ends` (or to the
// end of the bytes, or kMemoMax).
MemoRead text_to_mark(std::string_view bytes, size_t from, const char* ends, std::string* text) {
  const std::string_view rest = bytes.substr(from);
  const size_t end = rest.find_first_of(ends, 0, std::strlen(ends));
  const size_t length = end == std::string_view::npos ? rest.size() : end;
  if (length > kMemoMax) {
    text->assign(rest.substr(0, kMemoMax));
    return MemoRead::kTooLong;
  }
  text->assign(rest.substr(0, length));
  return end == std::string_view::npos ? MemoRead::kCut : MemoRead::kText;
}

}  // namespace

MemoFile::MemoFile(MemoKind kind, std::string_view bytes) : kind_(kind), bytes_(bytes) {
  if (kind == MemoKind::kDbt4 && bytes.size() >= kDbt4BlockSizeAt + 2) {
    const uint32_t size =
        uint32_t(at(bytes, kDbt4BlockSizeAt)[0]) | uint32_t(at(bytes, kDbt4BlockSizeAt)[1]) << 8;
    if (size != 0) block_size_ = size;
  } else if (kind == MemoKind::kFpt && bytes.size() >= kFptBlockSizeAt + 2) {
    const uint32_t size =
        uint32_t(at(bytes, kFptBlockSizeAt)[0]) << 8 | uint32_t(at(bytes, kFptBlockSizeAt)[1]);
    if (size != 0) block_size_ = size;
  } else {
    block_size_ = kDbt3Block;
  }
}

MemoRead MemoFile::read(uint32_t block, std::string* text, uint32_t* type) const {
  text->clear();
  if (type) *type = 1;
  if (block == 0) return MemoRead::kNone;
  const uint64_t start = uint64_t(block) * block_size_;
  if (start >= bytes_.size()) return MemoRead::kPastEnd;
  const size_t from = size_t(start);
  const size_t left = bytes_.size() - from;
  if (kind_ == MemoKind::kDbt3) return text_to_mark(bytes_, from, "\x1A", text);
  if (kind_ == MemoKind::kDbt4) {
    // Some writers leave out the block's head: the text then starts at the
    // block and ends at 0x1A, as in dBASE III.
    if (left < kBlockHeadSize || std::memcmp(at(bytes_, from), kDbt4Mark, 4) != 0) {
      return text_to_mark(bytes_, from, "\x1A", text);
    }
    const uint32_t length = le32(at(bytes_, from + 4));
    const size_t body = length >= kBlockHeadSize ? length - kBlockHeadSize : 0;
    const std::string_view within = bytes_.substr(from + kBlockHeadSize, body);
    // The text ends at its length, or at a 0x1F or 0x1A before it.
    const size_t end = within.find_first_of("\x1F\x1A");
    const std::string_view memo = within.substr(0, end);
    if (memo.size() > kMemoMax) {
      text->assign(memo.substr(0, kMemoMax));
      return MemoRead::kTooLong;
    }
    text->assign(memo);
    return end == std::string_view::npos && within.size() < body ? MemoRead::kCut : MemoRead::kText;
  }
  if (left < kBlockHeadSize) return MemoRead::kCut;
  if (type) *type = be32(at(bytes_, from));
  const uint32_t length = be32(at(bytes_, from + 4));
  const std::string_view memo = bytes_.substr(from + kBlockHeadSize, length);
  if (memo.size() > kMemoMax) {
    text->assign(memo.substr(0, kMemoMax));
    return MemoRead::kTooLong;
  }
  text->assign(memo);
  return memo.size() < length ? MemoRead::kCut : MemoRead::kText;
}

}  // namespace tolva::dbase
