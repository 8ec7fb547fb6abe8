#include "sorran/help_screen.h"

#include "pc/dos.h"
#include "sorran/help_code_tree.h"

namespace sorran {
namespace {

constexpr char kHelpFileName[] = "TOLVA.HLP";
// The variables that name the help file's directory, the first found wins.
constexpr const char* kHelpVariables[] = {"TVHELP", "TOLVA"};

bool is_blank(uint8_t c) {
  return c == ' ' || c == '\t';
}
bool ends_value(uint8_t c) {
  return c <= 0x20 || c == 0x7F;
}

bool append(char* path, size_t capacity, size_t* length, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*length + 1 >= capacity) return false;
    path[(*length)++] = *text;
  }
  path[*length] = '\0';
  return true;
}

}  // namespace

bool find_help_file(const std::vector<uint8_t>& environment, char* path, size_t capacity) {
  if (capacity == 0) return false;
  size_t length = 0;
  path[0] = '\0';
  const char* value = nullptr;
  for (const char* name : kHelpVariables) {
    value = pc::dos::find_environment(environment, name);
    if (value != nullptr) break;
  }
  if (value == nullptr) return append(path, capacity, &length, kHelpFileName);

  const auto* v = reinterpret_cast<const uint8_t*>(value);
  while (is_blank(*v)) ++v;
  for (; !ends_value(*v); ++v) {
    if (length + 1 >= capacity) return false;
    uint8_t c = *v;
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
    path[length++] = static_cast<char>(c);
  }
  path[length] = '\0';
  if (length == 0 || path[length - 1] != '\\') {
    if (!append(path, capacity, &length, "\\")) return false;
  }
  return append(path, capacity, &length, kHelpFileName);
}

ScreenStatus decode_screen(const uint8_t* compressed, uint16_t count, uint8_t* out,
                           uint16_t capacity, uint16_t* expanded) {
  const HelpCodeTree& tree = help_code_tree();
  uint16_t n = 0;
  uint8_t node = 0;
  *expanded = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t byte = compressed[i];
    for (int bit = 7; bit >= 0; --bit) {
      const bool one = ((byte >> bit) & 1) != 0;
      const uint8_t child = one ? tree.one_child[node] : tree.zero_child[node];
      const bool inner = (tree.child_kinds[node] & (one ? kOneIsNode : kZeroIsNode)) != 0;
      if (inner) {
        if (child >= kTreeNodes) return ScreenStatus::kBadTree;
        node = child;
        continue;
      }
      if (n >= capacity) return ScreenStatus::kTooLong;
      out[n++] = child;
      *expanded = n;
      node = 0;
    }
  }
  return ScreenStatus::kOk;
}

bool is_skipped_screen(const uint8_t* expanded, uint16_t count) {
  return count >= 4 && expanded[count - 4] == '\r' && expanded[count - 3] == '\r';
}

ScreenStatus clean_screen_text(const uint8_t* expanded, uint16_t count, uint8_t* out,
                               uint16_t capacity, uint16_t* written) {
  uint16_t n = 0;
  *written = 0;
  auto put = [&](uint8_t c) {
    if (n >= capacity) return false;
    out[n++] = c;
    return true;
  };
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t c = expanded[i];
    bool fits = true;
    if (c == '\r') {
      fits = put('\r') && put('\n');
    } else if (c < 0x20 || c > 0x7F) {
      fits = put('.');
    } else if (c == '\\') {
      if (i + 1 < count && expanded[i + 1] == '\\') fits = put('\\');
      ++i;  // the escape's second byte goes with it
    } else {
      fits = put(c);
    }
    if (!fits) return ScreenStatus::kTooLong;
  }
  *written = n;
  return ScreenStatus::kOk;
}

}  // namespace sorran
