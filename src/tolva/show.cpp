#include "tolva/show.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pc/bios_cp437.h"
#include "sheet/address.h"
#include "sheet/cell_record.h"
#include "sheet/cell_view.h"
#include "sheet/formula_text.h"
#include "sheet/settings_block.h"
#include "tolva/jsonl.h"
#include "tolva/show_formats.h"

namespace tolva {
namespace {

// Dates: day 1 is 1 January 1900, and day 60 the 29 February 1900 that the
// worksheets count; the last day shown is 31 December 2099.
constexpr long kLastDay = 73050;
constexpr long kLeapDay1900 = 60;
constexpr long kSecondsPerDay = 86400;

using Line = std::u32string;

// Days from 1 March of year 0 to the date, the other way round (the
// civil calendar of every year since).
void civil_from_days(long z, int* y, int* m, int* d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *d = int(doy - (153 * mp + 2) / 5 + 1);
  *m = int(mp < 10 ? mp + 3 : mp - 9);
  *y = int(yoe + era * 400 + (*m <= 2));
}

bool date_of(double value, int* y, int* m, int* d) {
  if (!(value >= 1 && value < kLastDay + 1)) return false;
  long day = long(std::floor(value));
  if (day == kLeapDay1900) {
    *y = 1900, *m = 2, *d = 29;
    return true;
  }
  if (day > kLeapDay1900) --day;
  // Day 0 is 31 December 1899, which is 25567 days before 1 January 1970.
  civil_from_days(day - 25568, y, m, d);
  return true;
}

// A date style's text; asterisks (more than fit) for a day outside the
// calendar shown.
std::string date_text(double v, NumberStyle style, size_t room) {
  int y = 0, m = 0, d = 0;
  if (!date_of(v, &y, &m, &d)) return std::string(room + 1, '*');
  char text[32];
  switch (style) {
    case NumberStyle::kDateDm:
      std::snprintf(text, sizeof text, "%02d-%s", d, kMonthNames[m - 1]);
      break;
    case NumberStyle::kDateMy:
      std::snprintf(text, sizeof text, "%s-%02d", kMonthNames[m - 1], y % 100);
      break;
    case NumberStyle::kDateMdy:
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", m, d, y % 100);
      break;
    case NumberStyle::kDateMd:
      std::snprintf(text, sizeof text, "%02d/%02d", m, d);
      break;
    default:
      std::snprintf(text, sizeof text, "%02d-%s-%02d", d, kMonthNames[m - 1], y % 100);
      break;
  }
  return text;
}

// A time style's text: the value's fraction of a day, to the nearest
// second; asterisks for a negative value.
std::string time_text(double v, NumberStyle style, size_t room) {
  if (v < 0) return std::string(room + 1, '*');
  long seconds = std::lround((v - std::floor(v)) * kSecondsPerDay);
  if (seconds >= kSecondsPerDay) seconds -= kSecondsPerDay;
  const int h = int(seconds / 3600), m = int(seconds / 60 % 60), s = int(seconds % 60);
  const bool am_pm = style == NumberStyle::kTimeHmsAmPm || style == NumberStyle::kTimeHmAmPm;
  const bool with_seconds = style == NumberStyle::kTimeHmsAmPm || style == NumberStyle::kTimeHms;
  const int shown_hour = am_pm ? (h % 12 == 0 ? 12 : h % 12) : h;
  char text[32];
  if (with_seconds) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", shown_hour, m, s);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", shown_hour, m);
  }
  return std::string(text) + (am_pm ? (h < 12 ? " AM" : " PM") : "");
}

// A formula cell's code as readable text.
std::string formula_text_of(const sheet::CellView& c) {
  const std::span<const uint8_t> code = c.code();
  std::vector<uint8_t> bytes(code.begin(), code.end());
  bytes.push_back(0);
  return sheet::formula_text(bytes.data(), bytes.size());
}

// Digits of the integer part grouped by thousands with commas.
std::string grouped(const std::string& fixed) {
  const size_t point = std::min(fixed.find('.'), fixed.size());
  std::string out;
  for (size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) out.push_back(',');
    out.push_back(fixed[i]);
  }
  return out + fixed.substr(point);
}

std::string fixed_text(double v, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The general form: as many decimals as fit, no trailing zeros; scientific
// when the integer part does not fit, or no digit of a small number does.
std::string general_text(double v, size_t room) {
  for (int decimals = 15; decimals >= 0; --decimals) {
    std::string t = fixed_text(v, decimals);
    if (t.find('.') != std::string::npos) {
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
    }
    if (t == "-0") t = "0";
    if (t.size() <= room && (t != "0" || v == 0)) return t;
  }
  for (int decimals = 14; decimals >= 0; --decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", decimals, v);
    if (std::string(text).size() <= room) return text;
  }
  return std::string(room, '*');
}

Line to_line(std::string_view bytes, const Charset& cs) {
  Line line;
  if (cs.is_utf8()) {
    for (size_t i = 0; i < bytes.size();) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b < 0x20 || b == 0x7F) {
        line.push_back(pc::bios::kCp437[b]);
        ++i;
      } else {
        line.push_back(next_utf8(bytes, i));
      }
    }
    return line;
  }
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    // Control codes show as the screen's glyphs for them.
    line.push_back(b < 0x20 || b == 0x7F ? pc::bios::kCp437[b] : cs.at(b));
  }
  return line;
}

Line ascii_line(const std::string& text) {
  return Line(text.begin(), text.end());
}

void put(Line& line, size_t at, const Line& text, size_t room) {
  for (size_t i = 0; i < text.size() && i < room && at + i < line.size(); ++i)
    line[at + i] = text[i];
}

std::string utf8_of(const Line& line) {
  size_t end = line.size();
  while (end > 0 && line[end - 1] == U' ') --end;
  std::string out;
  for (size_t i = 0; i < end; ++i) append_utf8(out, line[i]);
  return out;
}

// "H..M, P": the columns as runs.
std::string column_runs(const std::vector<uint8_t>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size();) {
    size_t j = i;
    while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += column_name(columns[i]);
    if (j > i) out += ".." + column_name(columns[j]);
    i = j + 1;
  }
  return out;
}

}  // namespace

bool parse_show_range(std::string_view text, ShowRange* range) {
  size_t i = 0;
  ShowRange r;
  if (!sheet::read_cell_name(text, &i, &r.top, &r.left)) return false;
  if (i == text.size()) {
    r.bottom = r.top, r.right = r.left;
  } else {
    if (text.substr(i, 2) == "..") {
      i += 2;
    } else if (text[i] == ':') {
      ++i;
    } else {
      return false;
    }
    if (!sheet::read_cell_name(text, &i, &r.bottom, &r.right) || i != text.size()) return false;
    if (r.bottom < r.top) std::swap(r.bottom, r.top);
    if (r.right < r.left) std::swap(r.right, r.left);
  }
  *range = r;
  return true;
}

NumberStyle number_style(uint8_t decimals, uint8_t format, uint8_t default_decimals,
                         uint8_t default_format, int* shown_decimals) {
  const sheet::DisplayFormat f =
      sheet::display_format(decimals, format, default_decimals, default_format);
  *shown_decimals = f.decimals;
  return f.style;
}

std::string format_number(double v, NumberStyle style, int decimals, size_t room) {
  std::string t;
  char text[64];
  if (style == NumberStyle::kHidden) return t;
  if (!std::isfinite(v)) {
    t = "ERR";
  } else {
    switch (style) {
      case NumberStyle::kGeneral:
      case NumberStyle::kText:
        t = general_text(v, room);
        break;
      case NumberStyle::kFixed:
        t = fixed_text(v, decimals);
        break;
      case NumberStyle::kScientific:
        std::snprintf(text, sizeof text, "%.*E", decimals, v);
        t = text;
        break;
      case NumberStyle::kComma:
      case NumberStyle::kCurrency: {
        const std::string digits = (style == NumberStyle::kCurrency ? "$" : "") +
                                   grouped(fixed_text(std::fabs(v), decimals));
        t = std::signbit(v) &&
                    fixed_text(std::fabs(v), decimals).find_first_not_of("0.") != std::string::npos
                ? "(" + digits + ")"
                : digits;
        break;
      }
      case NumberStyle::kPercent:
        t = fixed_text(v * 100, decimals) + "%";
        break;
      case NumberStyle::kDateDmy:
      case NumberStyle::kDateDm:
      case NumberStyle::kDateMy:
      case NumberStyle::kDateMdy:
      case NumberStyle::kDateMd:
        t = date_text(v, style, room);
        break;
      case NumberStyle::kTimeHmsAmPm:
      case NumberStyle::kTimeHmAmPm:
      case NumberStyle::kTimeHms:
      case NumberStyle::kTimeHm:
        t = time_text(v, style, room);
        break;
      case NumberStyle::kHidden:
        break;
    }
  }
  return t.size() <= room ? t : std::string(room, '*');
}

ShowResult show_sheet(const host::SheetView& view, const Charset& charset, const ShowRange& given,
                      size_t width) {
  ShowRange range = given;
  const host::SettingsView settings = view.settings();
  if (range.bottom == 0 || range.right == 0) {
    uint16_t last_row = range.top;
    uint8_t last_column = range.left;
    for (const sheet::CellView c : view) {
      last_row = std::max(last_row, c.row());
      last_column = std::max(last_column, c.column());
    }
    if (range.bottom == 0) range.bottom = last_row;
    if (range.right == 0) range.right = last_column;
  }
  // The columns shown, their widths and places.
  const size_t margin = std::max<size_t>(3, std::to_string(range.bottom).size()) + 1;
  std::vector<uint8_t> shown, left_out;
  std::vector<size_t> widths, places;
  size_t total = margin;
  for (int col = range.left; col <= range.right; ++col) {
    const uint8_t w = settings.shown_width(uint8_t(col));
    if (w == sheet::kWidthHidden) continue;
    if (width != 0 && (total + w > width || !left_out.empty())) {
      left_out.push_back(uint8_t(col));
      continue;
    }
    shown.push_back(uint8_t(col));
    widths.push_back(w);
    places.push_back(total);
    total += w;
  }
  ShowResult result;
  result.left_out = column_runs(left_out);

  Line header(total, U' ');
  for (size_t k = 0; k < shown.size(); ++k) {
    const Line name = ascii_line(column_name(shown[k]));
    put(header, places[k] + (widths[k] > name.size() ? (widths[k] - name.size()) / 2 : 0), name,
        widths[k]);
  }
  result.grid += utf8_of(header) + "\n";

  const uint8_t default_alignment = settings.label_alignment();
  auto it = view.from(view.lower_bound(range.top, 0));
  const auto end = view.end();
  for (uint32_t row = range.top; row <= range.bottom; ++row) {
    // This row's cells in the columns shown (an empty view where none).
    std::vector<sheet::CellView> row_cells(shown.size());
    for (; it != end && (*it).row() == row; ++it) {
      const sheet::CellView c = *it;
      const auto at = std::lower_bound(shown.begin(), shown.end(), c.column());
      if (at != shown.end() && *at == c.column()) row_cells[size_t(at - shown.begin())] = c;
    }
    Line line(total, U' ');
    const std::string number = std::to_string(row);
    put(line, margin - 1 - number.size(), ascii_line(number), number.size());
    for (size_t k = 0; k < shown.size(); ++k) {
      const sheet::CellView& c = row_cells[k];
      if (c.empty()) continue;
      const size_t w = widths[k];
      const sheet::DisplayFormat shown_as = view.display_format(c);
      if (shown_as.style == NumberStyle::kHidden) continue;
      // A formula in the worksheet's text format shows its text, as a label.
      const bool as_text = c.is_formula() && shown_as.style == NumberStyle::kText;
      if (c.is_label() || as_text) {
        const Line text = to_line(as_text ? formula_text_of(c) : std::string(c.text()), charset);
        uint8_t align = as_text ? sheet::kAlignLeft : c.kind();
        if (align > sheet::kAlignRepeat) align = default_alignment;
        if (align == sheet::kAlignRepeat) {
          Line fill;
          while (!text.empty() && fill.size() < w) fill += text;
          put(line, places[k], fill, w);
        } else if (text.size() > w || align == sheet::kAlignLeft) {
          // Runs on over the empty cells to the right.
          size_t room = w;
          for (size_t j = k + 1; j < shown.size() && row_cells[j].empty(); ++j) room += widths[j];
          put(line, places[k], text, room);
        } else {
          const size_t inner = align == sheet::kAlignRight && w > 1 ? w - 1 : w;
          const size_t pad = text.size() >= inner           ? 0
                             : align == sheet::kAlignCentre ? (w - text.size()) / 2
                                                            : inner - text.size();
          put(line, places[k] + pad, text, w - pad);
        }
        continue;
      }
      const double value =
          c.is_number_text() ? std::strtod(std::string(c.text()).c_str(), nullptr) : c.value();
      const size_t room = w > 1 ? w - 1 : w;
      const Line text = ascii_line(format_number(value, shown_as.style, shown_as.decimals, room));
      put(line, places[k] + room - text.size(), text, text.size());
    }
    result.grid += utf8_of(line) + "\n";
  }
  return result;
}

}  // namespace tolva
