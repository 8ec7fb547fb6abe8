// Small tables of the dBASE family and their memo files, built byte by byte
// for the tests: the header of each layout, records as given, and memo
// files of each kind holding the texts given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbase_fixtures {

struct FieldDef {
  std::string name;
  char type;
  uint8_t length;
  uint8_t decimals = 0;
  uint8_t flags = 0;  // Visual FoxPro's field flags
};

inline void put_le(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline void put_be(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = char((v >> (8 * (bytes - 1 - i))) & 0xFF);
}
inline std::string le(uint64_t v, int bytes) {
  std::string s(size_t(bytes), '\0');
  put_le(s, 0, v, bytes);
  return s;
}
inline std::string be(uint64_t v, int bytes) {
  std::string s(size_t(bytes), '\0');
  put_be(s, 0, v, bytes);
  return s;
}
// Text padded with blanks (or cut) to `n`; right-aligned with `right`.
inline std::string pad(const std::string& text, size_t n, bool right = false) {
  if (text.size() >= n) return text.substr(0, n);
  return right ? std::string(n - text.size(), ' ') + text
               : text + std::string(n - text.size(), ' ');
}

// A table of version byte `version` (its layout from the byte: 0x02 dBASE
// II, 0x04 and 0x8C dBASE 7, 0x30-0x32 Visual FoxPro, any other the 32-byte
// layout). Each record is its bytes with the deletion flag first; `count`
// overrides the record count of the header when not negative.
inline std::string make_table(uint8_t version, const std::vector<FieldDef>& fields,
                              const std::vector<std::string>& records, uint8_t driver = 0,
                              long count = -1) {
  const bool dbase2 = version == 0x02;
  const bool dbase7 = version == 0x04 || version == 0x8C;
  const bool vfp = version >= 0x30 && version <= 0x32;
  size_t record_length = 1;
  for (const FieldDef& f : fields) record_length += f.length;
  const uint32_t n = count >= 0 ? uint32_t(count) : uint32_t(records.size());
  std::string t;
  if (dbase2) {
    t.assign(521, '\0');
    t[0] = char(version);
    put_le(t, 1, n, 2);
    t[3] = 1, t[4] = 2, t[5] = 89;
    put_le(t, 6, record_length, 2);
    size_t at = 8;
    for (const FieldDef& f : fields) {
      t.replace(at, f.name.size(), f.name);
      t[at + 11] = f.type;
      t[at + 12] = char(f.length);
      t[at + 15] = char(f.decimals);
      at += 16;
    }
    t[at] = 0x0D;
  } else {
    const size_t fixed = dbase7 ? 68 : 32;
    const size_t descriptor = dbase7 ? 48 : 32;
    const size_t header = fixed + descriptor * fields.size() + 1 + (vfp ? 263 : 0);
    t.assign(header, '\0');
    t[0] = char(version);
    t[1] = 124, t[2] = 5, t[3] = 6;
    put_le(t, 4, n, 4);
    put_le(t, 8, header, 2);
    put_le(t, 10, record_length, 2);
    t[29] = char(driver);
    size_t at = fixed, offset = 1;
    for (const FieldDef& f : fields) {
      t.replace(at, f.name.size(), f.name);
      const size_t type_at = dbase7 ? 32 : 11;
      t[at + type_at] = f.type;
      t[at + type_at + 1 + (dbase7 ? 0 : 4)] = char(f.length);
      t[at + type_at + 2 + (dbase7 ? 0 : 4)] = char(f.decimals);
      if (vfp) {
        put_le(t, at + 12, offset, 4);
        t[at + 18] = char(f.flags);
      }
      offset += f.length;
      at += descriptor;
    }
    t[at] = 0x0D;
  }
  for (const std::string& r : records) t += r;
  return t + "\x1A";
}

// dBASE III memo file: block 0 holds the next free block; each text from
// block 1 on, ended by 0x1A 0x1A, in as many 512-byte blocks as it needs.
inline std::string make_dbt3(const std::vector<std::string>& texts, std::vector<uint32_t>* blocks) {
  std::string m(512, '\0');
  for (const std::string& text : texts) {
    blocks->push_back(uint32_t(m.size() / 512));
    std::string b = text + "\x1A\x1A";
    b.resize((b.size() + 511) / 512 * 512, '\0');
    m += b;
  }
  put_le(m, 0, m.size() / 512, 4);
  return m;
}

// dBASE IV memo file with blocks of `block_size` (in the header at 20):
// each text led by FF FF 08 00 and its length counting those 8 bytes.
inline std::string make_dbt4(const std::vector<std::string>& texts, uint32_t block_size,
                             std::vector<uint32_t>* blocks) {
  std::string m(block_size, '\0');
  put_le(m, 20, block_size, 2);
  for (const std::string& text : texts) {
    blocks->push_back(uint32_t(m.size() / block_size));
    std::string b = std::string("\xFF\xFF\x08\x00", 4) + le(text.size() + 8, 4) + text;
    b.resize((b.size() + block_size - 1) / block_size * block_size, '\0');
    m += b;
  }
  put_le(m, 0, m.size() / block_size, 4);
  return m;
}

// FoxPro memo file with blocks of `block_size` (big-endian at 6): each
// memo led by its type (1: text) and length, big-endian.
inline std::string make_fpt(const std::vector<std::string>& texts, uint32_t block_size,
                            std::vector<uint32_t>* blocks, uint32_t type = 1) {
  std::string m(512, '\0');
  put_be(m, 6, block_size, 2);
  m.resize((m.size() + block_size - 1) / block_size * block_size, '\0');
  for (const std::string& text : texts) {
    blocks->push_back(uint32_t(m.size() / block_size));
    std::string b = be(type, 4) + be(text.size(), 4) + text;
    b.resize((b.size() + block_size - 1) / block_size * block_size, '\0');
    m += b;
  }
  put_be(m, 0, m.size() / block_size, 4);
  return m;
}

}  // namespace dbase_fixtures
