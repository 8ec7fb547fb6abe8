// The workbook's zip package read back, checked and copied (see package.h).
#include "tolva/xlsx/package.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "pc/le_bytes.h"

namespace xlsx {
namespace {

// The zip records the package is made of.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr size_t kLocalSize = 30;    // a local header before its name
constexpr size_t kCentralSize = 46;  // a directory entry before its name
constexpr size_t kEndSize = 22;      // the end record before its comment
constexpr size_t kMaxComment = 0xFFFF;
// Field offsets: the local header's and the directory entry's.
constexpr size_t kLocalFlags = 6, kLocalCrc = 14, kLocalNameLength = 26;
constexpr size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16;
constexpr size_t kCentralCompressed = 20, kCentralSizeField = 24, kCentralNameLength = 28;
constexpr size_t kCentralExtraLength = 30, kCentralCommentLength = 32, kCentralOffset = 42;
constexpr size_t kEndEntries = 8, kEndTotalEntries = 10, kEndDirectorySize = 12;
constexpr size_t kEndDirectoryOffset = 16;
// The flag of a data descriptor after the data: the copy puts the sizes in
// the headers instead.
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kStored = 0, kDeflated = 8;
// The largest central directory taken: a workbook of one sheet has a dozen
// entries.
constexpr size_t kMaxDirectory = 1 << 20;
constexpr size_t kChunk = 1 << 16;

uint32_t le32(const uint8_t* p) {
  return pc::le16(p) | static_cast<uint32_t>(pc::le16(p + 2)) << 16;
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

bool read_at(int fd, uint64_t at, void* to, size_t n) {
  auto* p = static_cast<uint8_t*>(to);
  while (n > 0) {
    const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    at += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

// The copy's writes, checked, through a buffer of its own.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(kChunk); }

  bool put(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (buffer_.size() + n > kChunk && !flush()) return false;
    if (n >= kChunk) return write_all(p, n);
    buffer_.insert(buffer_.end(), p, p + n);
    return true;
  }
  // Rewrites bytes already put (a header whose sizes are known after its data).
  bool patch(uint64_t at, const uint8_t* data, size_t n) {
    if (!flush()) return false;
    while (n > 0) {
      const ssize_t done = ::pwrite(fd_, data, n, static_cast<off_t>(at));
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return fail(done < 0);
      data += done;
      at += static_cast<uint64_t>(done);
      n -= static_cast<size_t>(done);
    }
    return true;
  }
  bool flush() {
    const bool ok = write_all(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }
  uint64_t offset() const { return written_ + buffer_.size(); }
  int error() const { return error_; }

 private:
  bool write_all(const uint8_t* p, size_t n) {
    while (n > 0) {
      const ssize_t done = ::write(fd_, p, n);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return fail(done < 0);
      p += done;
      written_ += static_cast<uint64_t>(done);
      n -= static_cast<size_t>(done);
    }
    return true;
  }
  bool fail(bool failed) {
    // A write that took nothing without an error: the file cannot grow.
    error_ = failed && errno != 0 ? errno : ENOSPC;
    return false;
  }

  int fd_;
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
  int error_ = 0;
};

// What is looked at in an XML part's text as it is inflated: its first
// bytes (the root element's name), its last bytes (the root's end tag), the
// cells of the sheet part, and the fix-up of the cached error values.
class PartText {
 public:
  // `fix`: cached string results become error values; `exact`: cells whose
  // value text is replaced (nullptr: none).
  PartText(bool sheet, bool fix, const ExactTexts* exact)
      : sheet_(sheet), fix_(fix), exact_(exact != nullptr && !exact->empty() ? exact : nullptr) {}

  // Takes the next inflated bytes; with the fix-up, `*out` receives the
  // fixed text up to where a pattern could still begin.
  void take(const uint8_t* data, size_t n, std::string* out) {
    if (head_.size() < kHead)
      head_.append(reinterpret_cast<const char*>(data), std::min(n, kHead - head_.size()));
    if (!sheet_) {
      keep_tail(std::string_view(reinterpret_cast<const char*>(data), n));
      return;
    }
    pending_.append(reinterpret_cast<const char*>(data), n);
    scan(false, out);
  }
  void finish(std::string* out) {
    if (sheet_) scan(true, out);
  }

  size_t cells() const { return cells_; }
  // Whether the text ends with the end tag of the element it begins with.
  bool closed() const {
    size_t at = 0;
    if (head_.compare(0, 5, "<?xml") == 0) {
      at = head_.find("?>");
      if (at == std::string::npos) return false;
      at += 2;
    }
    at = head_.find('<', at);
    if (at == std::string::npos) return false;
    const size_t end = head_.find_first_of(" \t\r\n/>", at + 1);
    if (end == std::string::npos) return false;
    const std::string root = head_.substr(at + 1, end - at - 1);
    std::string_view tail = tail_;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) {
      tail.remove_suffix(1);
    }
    const std::string end_tag = "</" + root + ">";
    return !root.empty() && tail.size() >= end_tag.size() &&
           tail.substr(tail.size() - end_tag.size()) == end_tag;
  }

 private:
  static constexpr size_t kHead = 512, kTail = 64;
  static constexpr std::string_view kCell = "<c r=\"";
  static constexpr std::string_view kStringResult = " t=\"str\">";
  static constexpr std::string_view kErrorResult = " t=\"e\">";

  void keep_tail(std::string_view s) {
    if (s.size() >= kTail) {
      tail_.assign(s.substr(s.size() - kTail));
      return;
    }
    tail_ += s;
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
  }

  // Looks for the patterns in the pending text, up to where one could still
  // begin unless `last`.
  void scan(bool last, std::string* out) {
    const size_t longest = kStringResult.size();
    const size_t safe =
        last ? pending_.size() : (pending_.size() >= longest ? pending_.size() - (longest - 1) : 0);
    size_t copied = 0, j = 0;
    while (j < safe) {
      const std::string_view rest(pending_.data() + j, pending_.size() - j);
      if (pending_[j] == '<' && rest.starts_with(kCell)) {
        if (exact_ != nullptr) {
          // The whole cell is looked at once it is all in hand.
          const size_t end = pending_.find("</c>", j);
          if (end == std::string::npos && !last) break;
          const size_t v = exact_value_at(j, end);
          if (v != std::string::npos) {
            const size_t ref = j + kCell.size();
            const auto found = exact_->find(pending_.substr(ref, pending_.find('"', ref) - ref));
            ++cells_;
            if (out != nullptr) out->append(pending_, copied, v - copied);
            if (out != nullptr) out->append(found->second);
            j = pending_.find("</v>", v);
            copied = j;
            continue;
          }
        }
        ++cells_;
        j += kCell.size();
      } else if (fix_ && pending_[j] == ' ' && rest.starts_with(kStringResult)) {
        if (out != nullptr) out->append(pending_, copied, j - copied);
        if (out != nullptr) out->append(kErrorResult);
        j += kStringResult.size();
        copied = j;
      } else {
        ++j;
      }
    }
    if (out != nullptr) out->append(pending_, copied, j - copied);
    keep_tail(std::string_view(pending_).substr(0, j));
    pending_.erase(0, j);
  }

  // Where the value text of the cell at `at`, ending at `end`, begins, when
  // the cell is one whose text is replaced; else npos.
  size_t exact_value_at(size_t at, size_t end) const {
    if (end == std::string::npos) return std::string::npos;
    const size_t ref = at + kCell.size();
    const size_t ref_end = pending_.find('"', ref);
    if (ref_end == std::string::npos || ref_end > end) return std::string::npos;
    if (exact_->find(pending_.substr(ref, ref_end - ref)) == exact_->end()) {
      return std::string::npos;
    }
    const size_t v = pending_.find("<v>", ref_end);
    if (v == std::string::npos || v > end || pending_.find("</v>", v) > end) {
      return std::string::npos;
    }
    return v + 3;
  }

  bool sheet_;
  bool fix_;
  const ExactTexts* exact_;
  std::string head_, tail_, pending_;
  size_t cells_ = 0;
};

struct Entry {
  std::string name;
  std::vector<uint8_t> central;  // the directory entry, name and all
  uint16_t flags = 0, method = 0;
  uint32_t crc = 0, compressed = 0, size = 0, local = 0;
};

class Copier {
 public:
  Copier(int in, int out, const PackageCheck& check, std::string* why)
      : in_(in), out_(out), check_(check), why_(why) {}

  bool run() {
    struct stat st;
    if (::fstat(in_, &st) != 0) return fail("cannot be read back");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> end;
    uint64_t end_at = 0;
    if (!find_end(size, &end, &end_at)) return false;
    const uint16_t count = pc::le16(&end[kEndTotalEntries]);
    const uint32_t dir_size = le32(&end[kEndDirectorySize]);
    const uint32_t dir_at = le32(&end[kEndDirectoryOffset]);
    if (pc::le16(&end[kEndEntries]) != count || dir_size > kMaxDirectory ||
        uint64_t{dir_at} + dir_size > end_at) {
      return fail("has a damaged central directory");
    }
    std::vector<uint8_t> dir(dir_size);
    if (!read_at(in_, dir_at, dir.data(), dir.size())) return fail("is cut short");
    std::vector<Entry> entries;
    size_t at = 0;
    for (uint16_t i = 0; i < count; ++i) {
      Entry e;
      if (at + kCentralSize > dir.size() || le32(&dir[at]) != kCentralSignature) {
        return fail("has a damaged central directory");
      }
      const size_t n = pc::le16(&dir[at + kCentralNameLength]);
      const size_t length = kCentralSize + n + pc::le16(&dir[at + kCentralExtraLength]) +
                            pc::le16(&dir[at + kCentralCommentLength]);
      if (at + length > dir.size()) return fail("has a damaged central directory");
      e.central.assign(dir.begin() + at, dir.begin() + at + length);
      e.name.assign(reinterpret_cast<const char*>(&dir[at + kCentralSize]), n);
      e.flags = pc::le16(&dir[at + kCentralFlags]);
      e.method = pc::le16(&dir[at + kCentralMethod]);
      e.crc = le32(&dir[at + kCentralCrc]);
      e.compressed = le32(&dir[at + kCentralCompressed]);
      e.size = le32(&dir[at + kCentralSizeField]);
      e.local = le32(&dir[at + kCentralOffset]);
      entries.push_back(std::move(e));
      at += length;
    }
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                             "xl/styles.xml", check_.sheet_part}) {
      bool found = false;
      for (const Entry& e : entries) found = found || e.name == part;
      if (!found) return fail(std::string("lacks its part ") + part);
    }
    for (Entry& e : entries) {
      if (!copy_entry(e, dir_at)) return false;
    }
    // The directory, then the end record, pointing at the copy's entries.
    const uint64_t copied_dir_at = out_.offset();
    for (const Entry& e : entries) {
      if (!put(e.central.data(), e.central.size())) return false;
    }
    const uint64_t copied_dir_size = out_.offset() - copied_dir_at;
    if (copied_dir_at > 0xFFFFFFFFu) return fail("is too large for a zip file");
    put32(&end[kEndDirectorySize], static_cast<uint32_t>(copied_dir_size));
    put32(&end[kEndDirectoryOffset], static_cast<uint32_t>(copied_dir_at));
    return put(end.data(), end.size()) && out_.flush() ? true : write_failed();
  }

 private:
  bool fail(const std::string& what) {
    *why_ = "the workbook libxlsxwriter wrote in " + check_.written_in + " " + what;
    return false;
  }
  bool part_fail(const Entry& e, const std::string& what) {
    return fail("has its part " + e.name + " " + what);
  }
  bool write_failed() {
    *why_ = std::strerror(out_.error());
    return false;
  }
  bool put(const void* data, size_t n) { return out_.put(data, n) || write_failed(); }

  bool find_end(uint64_t size, std::vector<uint8_t>* end, uint64_t* end_at) {
    const uint64_t span = std::min<uint64_t>(size, kEndSize + kMaxComment);
    if (span < kEndSize) return fail("is not a zip file (cut short or empty)");
    std::vector<uint8_t> last(span);
    if (!read_at(in_, size - span, last.data(), last.size())) return fail("cannot be read back");
    for (size_t i = last.size() - kEndSize + 1; i-- > 0;) {
      if (le32(&last[i]) != kEndSignature) continue;
      if (i + kEndSize + pc::le16(&last[i + 20]) != last.size()) continue;
      end->assign(last.begin() + i, last.end());
      *end_at = size - span + i;
      return true;
    }
    return fail("is not a zip file (cut short or empty)");
  }

  bool copy_entry(Entry& e, uint64_t dir_at) {
    uint8_t local[kLocalSize];
    if (!read_at(in_, e.local, local, sizeof local) || le32(local) != kLocalSignature) {
      return part_fail(e, "without its local header");
    }
    const size_t names =
        pc::le16(&local[kLocalNameLength]) + pc::le16(&local[kLocalNameLength + 2]);
    std::vector<uint8_t> header(kLocalSize + names);
    const uint64_t data_at = uint64_t{e.local} + header.size();
    if (!read_at(in_, e.local, header.data(), header.size()) || data_at + e.compressed > dir_at) {
      return part_fail(e, "cut short");
    }
    if (e.method != kStored && e.method != kDeflated) {
      return part_fail(e, "in a compression method of its own");
    }
    const bool xml = e.name.ends_with(".xml") || e.name.ends_with(".rels");
    const bool sheet = e.name == check_.sheet_part;
    const bool exact = check_.exact_texts != nullptr && !check_.exact_texts->empty();
    const bool fix = sheet && (check_.error_values || exact) && e.method == kDeflated;
    const uint64_t copied_at = out_.offset();
    if (copied_at > 0xFFFFFFFFu) return fail("is too large for a zip file");
    e.flags &= static_cast<uint16_t>(~kFlagDescriptor);
    put16(&header[kLocalFlags], e.flags);
    put32(&header[kLocalCrc], e.crc);
    put32(&header[kLocalCrc + 4], e.compressed);
    put32(&header[kLocalCrc + 8], e.size);
    if (!put(header.data(), header.size())) return false;

    // The data inflated (checked against its size and check sum) and copied
    // as it is, or deflated afresh from the text with its fix-up.
    PartText text(sheet, fix && check_.error_values, fix ? check_.exact_texts : nullptr);
    Inflater inflater(e.method);
    Deflater deflater;
    if (!inflater.ready() || (fix && !deflater.ready())) return fail("cannot be read back");
    std::vector<uint8_t> chunk(kChunk);
    std::string fixed;
    uint32_t crc = static_cast<uint32_t>(::crc32(0, nullptr, 0));
    uint32_t fixed_crc = crc;
    uint64_t inflated = 0, fixed_size = 0;
    uint64_t left = e.compressed;
    bool ended = false;
    while (left > 0 || !ended) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
      if (n > 0 && !read_at(in_, data_at + (e.compressed - left), chunk.data(), n)) {
        return part_fail(e, "cut short");
      }
      left -= n;
      if (!fix && n > 0 && !put(chunk.data(), n)) return false;
      const bool taken = inflater.take(chunk.data(), n, left == 0, [&](const uint8_t* p, size_t k) {
        crc = static_cast<uint32_t>(::crc32(crc, p, static_cast<uInt>(k)));
        inflated += k;
        if (xml) text.take(p, k, fix ? &fixed : nullptr);
        return flush_fixed(fix, &fixed, &deflater, &fixed_crc, &fixed_size, false);
      });
      if (!taken) return out_.error() != 0 ? write_failed() : part_fail(e, "damaged");
      ended = inflater.ended();
      if (left == 0 && !ended) return part_fail(e, "cut short");
      if (ended && left > 0) return part_fail(e, "longer than its data");
    }
    if (inflated != e.size || crc != e.crc) {
      return part_fail(e, "with another length or check sum than its directory gives");
    }
    if (xml) {
      text.finish(fix ? &fixed : nullptr);
      if (!text.closed()) return part_fail(e, "cut short (its root element is not closed)");
      if (sheet && text.cells() != check_.cells) {
        return part_fail(e, "with " + std::to_string(text.cells()) + " cells of " +
                                std::to_string(check_.cells) + " written");
      }
    }
    if (fix) {
      if (!flush_fixed(true, &fixed, &deflater, &fixed_crc, &fixed_size, true)) {
        return out_.error() != 0 ? write_failed() : fail("cannot be copied");
      }
      const uint64_t compressed = out_.offset() - copied_at - header.size();
      if (compressed > 0xFFFFFFFFu || fixed_size > 0xFFFFFFFFu) {
        return fail("is too large for a zip file");
      }
      e.crc = fixed_crc;
      e.compressed = static_cast<uint32_t>(compressed);
      e.size = static_cast<uint32_t>(fixed_size);
      uint8_t sizes[12];
      put32(sizes, e.crc);
      put32(sizes + 4, e.compressed);
      put32(sizes + 8, e.size);
      if (!out_.patch(copied_at + kLocalCrc, sizes, sizeof sizes)) return write_failed();
    }
    put16(&e.central[kCentralFlags], e.flags);
    put32(&e.central[kCentralCrc], e.crc);
    put32(&e.central[kCentralCompressed], e.compressed);
    put32(&e.central[kCentralSizeField], e.size);
    put32(&e.central[kCentralOffset], static_cast<uint32_t>(copied_at));
    return true;
  }

  // Raw deflate streams, as zip entries hold them.
  class Inflater {
   public:
    explicit Inflater(uint16_t method) : stored_(method == kStored) {
      ready_ = stored_ || ::inflateInit2(&z_, -MAX_WBITS) == Z_OK;
    }
    ~Inflater() {
      if (!stored_ && ready_) ::inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ready() const { return ready_; }
    bool ended() const { return ended_; }

    // Inflates `n` bytes (`last`: the entry's data ends with them), giving
    // the output to `sink`; false when the data is damaged or the sink
    // refused.
    template <typename Sink>
    bool take(const uint8_t* data, size_t n, bool last, Sink sink) {
      if (stored_) {
        ended_ = last;
        return n == 0 || sink(data, n);
      }
      z_.next_in = const_cast<Bytef*>(data);
      z_.avail_in = static_cast<uInt>(n);
      uint8_t out[kChunk];
      do {
        if (ended_) return z_.avail_in == 0;
        z_.next_out = out;
        z_.avail_out = sizeof out;
        const int r = ::inflate(&z_, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
        if (r == Z_BUF_ERROR && z_.avail_out == sizeof out && z_.avail_in == 0) break;
        const size_t k = sizeof out - z_.avail_out;
        if (k > 0 && !sink(out, k)) return false;
        if (r == Z_STREAM_END) ended_ = true;
      } while (z_.avail_in > 0 || z_.avail_out == 0);
      return true;
    }

   private:
    z_stream z_{};
    bool stored_;
    bool ready_ = false;
    bool ended_ = false;
  };

  class Deflater {
   public:
    Deflater() {
      ready_ = ::deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
      if (ready_) ::deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ready() const { return ready_; }

    template <typename Sink>
    bool take(const uint8_t* data, size_t n, bool last, Sink sink) {
      z_.next_in = const_cast<Bytef*>(data);
      z_.avail_in = static_cast<uInt>(n);
      uint8_t out[kChunk];
      for (;;) {
        z_.next_out = out;
        z_.avail_out = sizeof out;
        const int r = ::deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR) return false;
        const size_t k = sizeof out - z_.avail_out;
        if (k > 0 && !sink(out, k)) return false;
        if (last ? r == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out > 0)) return true;
      }
    }

   private:
    z_stream z_{};
    bool ready_ = false;
  };

  // Deflates the fixed text gathered so far into the copy.
  bool flush_fixed(bool fix, std::string* fixed, Deflater* deflater, uint32_t* crc, uint64_t* size,
                   bool last) {
    if (!fix || (fixed->size() < kChunk && !last)) return true;
    const auto* p = reinterpret_cast<const uint8_t*>(fixed->data());
    *crc = static_cast<uint32_t>(::crc32(*crc, p, static_cast<uInt>(fixed->size())));
    *size += fixed->size();
    const bool ok = deflater->take(p, fixed->size(), last,
                                   [&](const uint8_t* q, size_t k) { return out_.put(q, k); });
    fixed->clear();
    return ok;
  }

  int in_;
  Output out_;
  const PackageCheck& check_;
  std::string* why_;
};

}  // namespace

bool copy_checked_package(int in, int out, const PackageCheck& check, std::string* why) {
  return Copier(in, out, check, why).run();
}

}  // namespace xlsx
