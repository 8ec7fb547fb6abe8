#include "pc/bios_keymap.h"

#include "pc/bios.h"
#include "pc/bios_cp437.h"

namespace pc::bios {

// A single byte: the printable characters with the scan code of the US key
// that types them, Enter 1C0Dh, Tab 0F09h, Backspace 0E08h (sent as 7Fh or
// 08h), the Ctrl letters with their letter's scan code (Ctrl A 1E01h), Ctrl
// Enter (0Ah) 240Ah, Ctrl \ ] ^ _ and Ctrl 2 (00h). ESC (1Bh) is decoded
// apart.
const uint16_t kByteKeys[128] = {
    0x0300, 0x1E01, 0x3002, 0x2E03, 0x2004, 0x1205, 0x2106, 0x2207,  // 00h
    0x0E08, 0x0F09, 0x240A, 0x250B, 0x260C, 0x1C0D, 0x310E, 0x180F,  // 08h
    0x1910, 0x1011, 0x1312, 0x1F13, 0x1414, 0x1615, 0x2F16, 0x1117,  // 10h
    0x2D18, 0x1519, 0x2C1A, 0x0000, 0x2B1C, 0x1B1D, 0x071E, 0x0C1F,  // 18h
    0x3920, 0x0221, 0x2822, 0x0423, 0x0524, 0x0625, 0x0826, 0x2827,  // 20h
    0x0A28, 0x0B29, 0x092A, 0x0D2B, 0x332C, 0x0C2D, 0x342E, 0x352F,  // 28h
    0x0B30, 0x0231, 0x0332, 0x0433, 0x0534, 0x0635, 0x0736, 0x0837,  // 30h
    0x0938, 0x0A39, 0x273A, 0x273B, 0x333C, 0x0D3D, 0x343E, 0x353F,  // 38h
    0x0340, 0x1E41, 0x3042, 0x2E43, 0x2044, 0x1245, 0x2146, 0x2247,  // 40h
    0x2348, 0x1749, 0x244A, 0x254B, 0x264C, 0x324D, 0x314E, 0x184F,  // 48h
    0x1950, 0x1051, 0x1352, 0x1F53, 0x1454, 0x1655, 0x2F56, 0x1157,  // 50h
    0x2D58, 0x1559, 0x2C5A, 0x1A5B, 0x2B5C, 0x1B5D, 0x075E, 0x0C5F,  // 58h
    0x2960, 0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267,  // 60h
    0x2368, 0x1769, 0x246A, 0x256B, 0x266C, 0x326D, 0x316E, 0x186F,  // 68h
    0x1970, 0x1071, 0x1372, 0x1F73, 0x1474, 0x1675, 0x2F76, 0x1177,  // 70h
    0x2D78, 0x1579, 0x2C7A, 0x1A7B, 0x2B7C, 0x1B7D, 0x297E, 0x0E08,  // 78h
};

// ESC followed by a character: the Alt letters (scan code high, character 0)
// and the Alt codes of the top row 1 to 9, 0, - and = (7800h to 8300h).
const uint16_t kAltCharKeys[128] = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 00h
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 08h
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 10h
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 18h
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 20h
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8200, 0x0000, 0x0000,  // 28h
    0x8100, 0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00, 0x7D00, 0x7E00,  // 30h
    0x7F00, 0x8000, 0x0000, 0x0000, 0x0000, 0x8300, 0x0000, 0x0000,  // 38h
    0x0000, 0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200,  // 40h
    0x2300, 0x1700, 0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800,  // 48h
    0x1900, 0x1000, 0x1300, 0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100,  // 50h
    0x2D00, 0x1500, 0x2C00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 58h
    0x0000, 0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200,  // 60h
    0x2300, 0x1700, 0x2400, 0x2500, 0x2600, 0x3200, 0x3100, 0x1800,  // 68h
    0x1900, 0x1000, 0x1300, 0x1F00, 0x1400, 0x1600, 0x2F00, 0x1100,  // 70h
    0x2D00, 0x1500, 0x2C00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,  // 78h
};

// The escape sequences of xterm-compatible terminals and the Linux console.
// A modifier parameter (ESC [ 1 ; m X or ESC [ n ; m ~) selects the Shift,
// Alt or Ctrl code.
const SequenceKey kSequenceKeys[] = {
    // Cursor keys: ESC [ X and, in application cursor mode, ESC O X.
    {'[', 0, 'A', 0x4800, 0x4800, 0x9800, 0x8D00},
    {'O', 0, 'A', 0x4800, 0x4800, 0x9800, 0x8D00},
    {'[', 0, 'B', 0x5000, 0x5000, 0xA000, 0x9100},
    {'O', 0, 'B', 0x5000, 0x5000, 0xA000, 0x9100},
    {'[', 0, 'C', 0x4D00, 0x4D00, 0x9D00, 0x7400},
    {'O', 0, 'C', 0x4D00, 0x4D00, 0x9D00, 0x7400},
    {'[', 0, 'D', 0x4B00, 0x4B00, 0x9B00, 0x7300},
    {'O', 0, 'D', 0x4B00, 0x4B00, 0x9B00, 0x7300},
    {'[', 0, 'H', 0x4700, 0x4700, 0x9700, 0x7700},
    {'O', 0, 'H', 0x4700, 0x4700, 0x9700, 0x7700},
    {'[', 0, 'F', 0x4F00, 0x4F00, 0x9F00, 0x7500},
    {'O', 0, 'F', 0x4F00, 0x4F00, 0x9F00, 0x7500},
    // Editing keys: ESC [ n ~.
    {'[', 1, '~', 0x4700, 0x4700, 0x9700, 0x7700},
    {'[', 7, '~', 0x4700, 0x4700, 0x9700, 0x7700},
    {'[', 2, '~', 0x5200, 0x5200, 0xA200, 0x9200},
    {'[', 3, '~', 0x5300, 0x5300, 0xA300, 0x9300},
    {'[', 4, '~', 0x4F00, 0x4F00, 0x9F00, 0x7500},
    {'[', 8, '~', 0x4F00, 0x4F00, 0x9F00, 0x7500},
    {'[', 5, '~', 0x4900, 0x4900, 0x9900, 0x8400},
    {'[', 6, '~', 0x5100, 0x5100, 0xA100, 0x7600},
    // Back tab.
    {'[', 0, 'Z', 0x0F00, 0x0F00, 0x0F00, 0x0F00},
    // F1 to F4: ESC O P to S, ESC [ 1 ; m P to S, ESC [ 11 ~ to 14 ~, and
    // the Linux console's ESC [ [ A to E (F1 to F5).
    {'O', 0, 'P', 0x3B00, 0x5400, 0x6800, 0x5E00},
    {'[', 0, 'P', 0x3B00, 0x5400, 0x6800, 0x5E00},
    {'[', 11, '~', 0x3B00, 0x5400, 0x6800, 0x5E00},
    {'L', 0, 'A', 0x3B00, 0x5400, 0x6800, 0x5E00},
    {'O', 0, 'Q', 0x3C00, 0x5500, 0x6900, 0x5F00},
    {'[', 0, 'Q', 0x3C00, 0x5500, 0x6900, 0x5F00},
    {'[', 12, '~', 0x3C00, 0x5500, 0x6900, 0x5F00},
    {'L', 0, 'B', 0x3C00, 0x5500, 0x6900, 0x5F00},
    {'O', 0, 'R', 0x3D00, 0x5600, 0x6A00, 0x6000},
    {'[', 0, 'R', 0x3D00, 0x5600, 0x6A00, 0x6000},
    {'[', 13, '~', 0x3D00, 0x5600, 0x6A00, 0x6000},
    {'L', 0, 'C', 0x3D00, 0x5600, 0x6A00, 0x6000},
    {'O', 0, 'S', 0x3E00, 0x5700, 0x6B00, 0x6100},
    {'[', 0, 'S', 0x3E00, 0x5700, 0x6B00, 0x6100},
    {'[', 14, '~', 0x3E00, 0x5700, 0x6B00, 0x6100},
    {'L', 0, 'D', 0x3E00, 0x5700, 0x6B00, 0x6100},
    {'L', 0, 'E', 0x3F00, 0x5800, 0x6C00, 0x6200},
    // F5 to F12: ESC [ n ~.
    {'[', 15, '~', 0x3F00, 0x5800, 0x6C00, 0x6200},
    {'[', 17, '~', 0x4000, 0x5900, 0x6D00, 0x6300},
    {'[', 18, '~', 0x4100, 0x5A00, 0x6E00, 0x6400},
    {'[', 19, '~', 0x4200, 0x5B00, 0x6F00, 0x6500},
    {'[', 20, '~', 0x4300, 0x5C00, 0x7000, 0x6600},
    {'[', 21, '~', 0x4400, 0x5D00, 0x7100, 0x6700},
    {'[', 23, '~', 0x8500, 0x8700, 0x8B00, 0x8900},
    {'[', 24, '~', 0x8600, 0x8800, 0x8C00, 0x8A00},
    // The Linux console sends Shift F1 to Shift F8 as F13 to F20.
    {'[', 25, '~', 0x5400, 0x5400, 0x5400, 0x5400},
    {'[', 26, '~', 0x5500, 0x5500, 0x5500, 0x5500},
    {'[', 28, '~', 0x5600, 0x5600, 0x5600, 0x5600},
    {'[', 29, '~', 0x5700, 0x5700, 0x5700, 0x5700},
    {'[', 31, '~', 0x5800, 0x5800, 0x5800, 0x5800},
    {'[', 32, '~', 0x5900, 0x5900, 0x5900, 0x5900},
    {'[', 33, '~', 0x5A00, 0x5A00, 0x5A00, 0x5A00},
    {'[', 34, '~', 0x5B00, 0x5B00, 0x5B00, 0x5B00},
    // The numeric keypad in application mode (ESC =): grey * + - / and
    // Enter, the decimal point and the digits, each with its pad scan code.
    {'O', 0, 'j', 0x372A, 0x372A, 0x372A, 0x9600},
    {'O', 0, 'k', 0x4E2B, 0x4E2B, 0x4E2B, 0x9000},
    {'O', 0, 'm', 0x4A2D, 0x4A2D, 0x4A2D, 0x8E00},
    {'O', 0, 'o', 0x352F, 0x352F, 0x352F, 0x9500},
    {'O', 0, 'M', 0x1C0D, 0x1C0D, 0x1C0D, 0x1C0A},
    {'O', 0, 'n', 0x532E, 0x532E, 0x532E, 0x9300},
    {'O', 0, 'p', 0x5230, 0x5230, 0x5230, 0x9200},
    {'O', 0, 'q', 0x4F31, 0x4F31, 0x4F31, 0x7500},
    {'O', 0, 'r', 0x5032, 0x5032, 0x5032, 0x9100},
    {'O', 0, 's', 0x5133, 0x5133, 0x5133, 0x7600},
    {'O', 0, 't', 0x4B34, 0x4B34, 0x4B34, 0x7300},
    {'O', 0, 'u', 0x4C35, 0x4C35, 0x4C35, 0x8F00},
    {'O', 0, 'v', 0x4D36, 0x4D36, 0x4D36, 0x7400},
    {'O', 0, 'w', 0x4737, 0x4737, 0x4737, 0x7700},
    {'O', 0, 'x', 0x4838, 0x4838, 0x4838, 0x8D00},
    {'O', 0, 'y', 0x4939, 0x4939, 0x4939, 0x8400},
    {0, 0, 0, 0, 0, 0, 0},
};

bool lookup_sequence(char introducer, int number, char final, int modifier, DecodedKey* key) {
  int bits = modifier > 1 ? modifier - 1 : 0;  // 1 Shift, 2 Alt (or Meta 8), 4 Ctrl
  for (const SequenceKey* k = kSequenceKeys; k->final != 0; ++k) {
    if (k->introducer != introducer || k->final != final) continue;
    // Lettered keys come without a number or with 1 before a modifier.
    int want = k->number;
    if (want == 0 ? (number != 0 && number != 1) : number != want) continue;
    uint16_t code = k->plain;
    uint8_t shift = 0;
    if (bits & 4) {
      code = k->ctrl;
      shift |= kShiftCtrl;
    } else if (bits & (2 | 8)) {
      code = k->alt;
      shift |= kShiftAlt;
    } else if (bits & 1) {
      code = k->shifted;
    }
    if (bits & 1) shift |= kShiftLeft;
    key->code = code;
    key->shift = shift;
    return true;
  }
  return false;
}

void KeyDecoder::feed(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count && size_ < kCapacity; ++i) bytes_[size_++] = data[i];
  timed_out_ = false;
}

void KeyDecoder::consume(size_t count) {
  if (count > size_) count = size_;
  for (size_t i = count; i < size_; ++i) bytes_[i - count] = bytes_[i];
  size_ -= count;
}

void KeyDecoder::timeout() {
  timed_out_ = true;
}

bool KeyDecoder::next(DecodedKey* key) {
  while (size_ > 0) {
    size_t used = 0;
    Parse p = parse(key, &used, timed_out_);
    if (p == Parse::kNeedMore) return false;
    consume(used);
    if (p == Parse::kKey) {
      if (size_ == 0) timed_out_ = false;
      return true;
    }
  }
  timed_out_ = false;
  return false;
}

KeyDecoder::Parse KeyDecoder::parse(DecodedKey* key, size_t* used, bool final_bytes) const {
  uint8_t b = bytes_[0];
  if (b == 0x1B) return parse_escape(key, used, final_bytes);
  if (b >= 0x80) return parse_utf8(key, used, final_bytes);
  *used = 1;
  if (kByteKeys[b] == 0) return Parse::kDropped;
  key->code = kByteKeys[b];
  key->shift = b < 0x20 && b != 0x08 && b != 0x09 && b != 0x0D ? kShiftCtrl : 0;
  return Parse::kKey;
}

KeyDecoder::Parse KeyDecoder::parse_escape(DecodedKey* key, size_t* used, bool final_bytes) const {
  if (size_ == 1) {
    if (!final_bytes) return Parse::kNeedMore;
    *used = 1;
    key->code = 0x011B;
    key->shift = 0;
    return Parse::kKey;
  }
  uint8_t b1 = bytes_[1];
  if (b1 == '[' || b1 == 'O') {
    // ESC [ params final, ESC O final, ESC [ [ letter.
    size_t i = 2;
    char introducer = static_cast<char>(b1);
    if (b1 == '[' && i < size_ && bytes_[i] == '[') {
      introducer = 'L';
      ++i;
    }
    int params[2] = {0, 0};
    int count = 0;
    bool private_marker = false;
    for (; i < size_; ++i) {
      uint8_t c = bytes_[i];
      if (introducer != 'L' && c >= '0' && c <= '9') {
        if (count == 0) count = 1;
        if (count <= 2 && params[count - 1] < 1000)
          params[count - 1] = params[count - 1] * 10 + (c - '0');
      } else if (introducer != 'L' && c == ';') {
        if (count == 0) count = 1;
        ++count;
      } else if (introducer != 'L' && c >= 0x3C && c <= 0x3F) {
        private_marker = true;  // ESC [ ? ... and the like: no key of ours
      } else if (introducer != 'L' && c >= 0x20 && c <= 0x2F) {
        private_marker = true;  // intermediate bytes
      } else if (c >= 0x40 && c <= 0x7E) {
        *used = i + 1;
        if (private_marker || count > 2) return Parse::kDropped;
        int modifier = count >= 2 ? params[1] : 1;
        if (lookup_sequence(introducer, params[0], static_cast<char>(c), modifier, key)) {
          return Parse::kKey;
        }
        return Parse::kDropped;
      } else {
        // A control character inside: the sequence was cut off. Drop what
        // came before it and decode the rest afresh.
        *used = i;
        return Parse::kDropped;
      }
    }
    if (!final_bytes) return Parse::kNeedMore;
    // Cut off by the wait. ESC O alone is Alt O; anything longer is dropped.
    *used = size_;
    if (size_ == 2 && b1 == 'O') {
      key->code = kAltCharKeys['O'];
      key->shift = kShiftAlt;
      return Parse::kKey;
    }
    return Parse::kDropped;
  }
  if (b1 >= 0x20 && b1 < 0x7F) {
    *used = 2;
    if (kAltCharKeys[b1] == 0) return Parse::kDropped;
    key->code = kAltCharKeys[b1];
    key->shift = kShiftAlt;
    return Parse::kKey;
  }
  // ESC before another control character or a non-ASCII byte: the Esc key,
  // and the rest is decoded on its own.
  *used = 1;
  key->code = 0x011B;
  key->shift = 0;
  return Parse::kKey;
}

KeyDecoder::Parse KeyDecoder::parse_utf8(DecodedKey* key, size_t* used, bool final_bytes) const {
  uint8_t b = bytes_[0];
  size_t length = 0;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  }
  bool valid = length > 0;
  for (size_t i = 1; valid && i < length; ++i) {
    if (i >= size_) {
      if (!final_bytes) return Parse::kNeedMore;
      valid = false;
      break;
    }
    if ((bytes_[i] & 0xC0) != 0x80) {
      valid = false;
      break;
    }
    cp = (cp << 6) | (bytes_[i] & 0x3F);
  }
  if (valid) {
    *used = length;
    int code = cp437_from_unicode(cp);
    if (code < 0) return Parse::kDropped;
    key->code = static_cast<uint16_t>(code);
    key->shift = 0;
    return Parse::kKey;
  }
  // Not UTF-8: a character with the meta bit, that is Alt and the character.
  *used = 1;
  uint8_t c = b & 0x7F;
  if (kAltCharKeys[c] == 0) return Parse::kDropped;
  key->code = kAltCharKeys[c];
  key->shift = kShiftAlt;
  return Parse::kKey;
}

}  // namespace pc::bios
