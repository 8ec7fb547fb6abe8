#include "tolva/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tolva/codepage.h"

namespace tolva::json {
namespace {

// The value of a hex digit (either case), or -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}
  bool parse(Value* v) {
    if (!value(v, 0)) return false;
    skip();
    return i_ == t_.size();
  }
  // The limit passed, when one was ("" for text that is no JSON).
  const char* limit() const { return limit_; }

 private:
  void skip() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\r' || t_[i_] == '\n'))
      ++i_;
  }
  bool eat(char c) {
    skip();
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool literal(const char* word) {
    size_t n = std::strlen(word);
    if (t_.substr(i_, n) != word) return false;
    i_ += n;
    return true;
  }
  bool hex4(uint32_t* cp) {
    if (i_ + 4 > t_.size()) return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = hex_digit(t_[i_++]);
      if (d < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    *cp = v;
    return true;
  }
  bool string(std::string* out) {
    if (!eat('"')) return false;
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (i_ >= t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out->push_back(e);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && t_.substr(i_, 2) == "\\u") {
            i_ += 2;
            uint32_t low = 0;
            if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(*out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  bool value(Value* v, int depth) {
    if (depth > 16) {
      limit_ = "nested more than 16 deep";
      return false;
    }
    skip();
    if (i_ >= t_.size()) return false;
    char c = t_[i_];
    if (c == '{') {
      ++i_;
      v->kind = Value::kObject;
      if (eat('}')) return true;
      do {
        std::string key;
        skip();
        if (!string(&key) || !eat(':')) return false;
        auto member = std::make_shared<Value>();
        if (!value(member.get(), depth + 1)) return false;
        v->members[key] = member;
        if (v->members.size() > kMaxMembers) {
          limit_ = "more than 1024 keys in an object";
          return false;
        }
      } while (eat(','));
      return eat('}');
    }
    if (c == '[') {
      ++i_;
      v->kind = Value::kArray;
      if (eat(']')) return true;
      do {
        auto item = std::make_shared<Value>();
        if (!value(item.get(), depth + 1)) return false;
        v->items.push_back(item);
        if (v->items.size() > kMaxItems) {
          limit_ = "more than 65536 items in an array";
          return false;
        }
      } while (eat(','));
      return eat(']');
    }
    if (c == '"') {
      v->kind = Value::kString;
      return string(&v->text);
    }
    if (literal("null")) return true;
    if (literal("true") || literal("false")) {
      v->kind = Value::kBool;
      v->number = t_[i_ - 1] == 'e' && t_[i_ - 2] == 'u' ? 1 : 0;
      return true;
    }
    size_t start = i_;
    // (strchr would also find a NUL byte, at the end of its set.)
    while (i_ < t_.size() && t_[i_] != '\0' && std::strchr("+-0123456789.eE", t_[i_])) ++i_;
    if (i_ == start) return false;
    std::string num(t_.substr(start, i_ - start));
    char* end = nullptr;
    v->kind = Value::kNumber;
    v->number = std::strtod(num.c_str(), &end);
    return end && *end == 0;
  }

  std::string_view t_;
  const char* limit_ = "";
  size_t i_ = 0;
};

}  // namespace

void put_string(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (char c : utf8) {
    uint8_t b = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (b < 0x20 || b == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

void put_number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char text[64];
  auto res = std::to_chars(text, text + sizeof text, v);
  std::string s(text, res.ptr);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  out += s;
}

void put_field(std::string& out, const char* name, long value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}

std::string hex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s.push_back(kDigits[bytes[i] >> 4]);
    s.push_back(kDigits[bytes[i] & 15]);
  }
  return s;
}

bool parse(std::string_view text, Value* v, std::string* why) {
  Parser p(text);
  if (p.parse(v)) return true;
  if (why) *why = *p.limit() != '\0' ? p.limit() : "not JSON";
  return false;
}

bool whole_number(const Value* v, long lo, long hi, long* out) {
  if (!v || v->kind != Value::kNumber) return false;
  if (v->number < lo || v->number > hi || v->number != std::floor(v->number)) return false;
  *out = static_cast<long>(v->number);
  return true;
}

bool unhex(const std::string& s, std::vector<uint8_t>* out) {
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int h = hex_digit(s[i]), l = hex_digit(s[i + 1]);
    if (h < 0 || l < 0) return false;
    out->push_back(static_cast<uint8_t>(h * 16 + l));
  }
  return true;
}

}  // namespace tolva::json
