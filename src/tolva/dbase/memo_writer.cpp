#include "tolva/dbase/memo_writer.h"

#include <cstdio>
#include <vector>

#include "sheet/cell_view.h"

namespace tolva {
namespace {

constexpr size_t kBlock = 512;
constexpr char kMemoPrefix[] = "Memo:";
constexpr size_t kMemoLabelLength = 15;

bool is_memo_label(std::string_view text) {
  return text.size() == kMemoLabelLength && text.substr(0, 5) == kMemoPrefix;
}

void put_le32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

MemoFileWrite prepare_memo_file(host::Session& session) {
  MemoFileWrite out;
  const std::map<uint32_t, std::string>* memos = session.memos();
  if (memos == nullptr || memos->empty()) return out;
  struct Label {
    uint16_t row;
    uint8_t column;
    uint8_t kind;
    std::string text;
  };
  std::vector<Label> labels;
  for (const sheet::CellView c : session.view()) {
    if (c.row() < 2 || !c.is_label() || !is_memo_label(c.text())) continue;
    labels.push_back({c.row(), c.column(), c.kind(), ""});
  }
  out.bytes.assign(kBlock, '\0');
  for (Label& l : labels) {
    const auto text = memos->find(uint32_t(l.row) << 8 | l.column);
    if (text == memos->end()) {
      ++out.unfound;
      l.text = std::string(kMemoPrefix) + std::string(10, ' ');
      continue;
    }
    std::string body = text->second;
    const size_t mark = body.find('\x1A');
    if (mark != std::string::npos) {
      body.resize(mark);
      ++out.cut;
    }
    const uint32_t block = uint32_t(out.bytes.size() / kBlock);
    char label[32];
    std::snprintf(label, sizeof label, "%s%10u", kMemoPrefix, block);
    l.text = label;
    body += "\x1A\x1A";
    body.resize((body.size() + kBlock - 1) / kBlock * kBlock, '\0');
    out.bytes += body;
    ++out.texts;
  }
  put_le32(out.bytes, 0, uint32_t(out.bytes.size() / kBlock));
  // The memo file's version byte, as dBASE III writes it.
  out.bytes[16] = '\x03';
  // The new block numbers into the labels; the texts stay by their cells.
  std::map<uint32_t, std::string> kept = *memos;
  for (const Label& l : labels) session.put_label(l.row, l.column, l.kind, l.text);
  session.set_memos(std::move(kept));
  return out;
}

std::string memo_file_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".DBT";
  const bool lower = dot + 1 < path.size() && path[dot + 1] >= 'a' && path[dot + 1] <= 'z';
  return path.substr(0, dot) + (lower ? ".dbt" : ".DBT");
}

}  // namespace tolva
