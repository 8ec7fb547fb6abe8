// The file layouts as data: each layout's conversions in order, its record
// and column counts, titles, key entries and a few columns by name.
#include "korbalt/layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace korbalt {
namespace {

// One letter per field-list row: T text, C character, F type flag, D double,
// S single, L signed 32-bit, U unsigned 16-bit, I signed 16-bit, A date,
// Q quantity, - a skipped run.
char letter(Conversion c) {
  static const char kLetters[] = "TCFDSLUIAQ-";
  return kLetters[static_cast<int>(c)];
}

std::string signature(const Layout& layout) {
  std::string s;
  for (int i = 0; i < layout.field_count; ++i) s += letter(layout.fields[i].conversion);
  return s;
}

const std::string kText11(11, 'T');
struct Expected {
  const char* name;
  const char* title;
  int key_entry;
  int record;
  int columns;
  std::string signature;
  const char* key_heading;
  int key_width;
} const kExpected[] = {
    {"QRX-F00.DAT", "CHART OF ACCOUNTS", 8, 79, 12, "TCCCTDDDDDD", "Acct. No.", 10},
    {"QRX-F01.DAT", "CUSTOMERS FILE", 8, 264, 34, kText11 + "SIIFDDAASSUUUUDDDDDDDD", "Cust. Id.",
     10},
    {"QRX-F02.DAT", "Vendors File", 8, 264, 29, kText11 + "SIIFDDAA-SUUUUDDDD-", "Vendor ID", 10},
    {"QRX-F03.DAT", "Inventory File", 15, 288, 41, "CTTITTTDCALLADDDQDQQQQQDDDDDQQQQDDDDDDDD",
     "Item Number", 16},
    {"QRX-F04.DAT", "Accounts Receivable Open Invoices", 8, 58, 10, "C-TAAATDDD-",
     "Customer Number", 8},
    {"QRX-F06.DAT", "Accounts Payable Open Invoices.", 8, 58, 10, "C-TAAATDDD-", "Vendor Number",
     8},
    {"QR9-F00.DAT", "CHART OF ACCOUNTS", 8, 79, 12, "TCCCTDDDDDD", "Acct. No.", 10},
    {"QR9-F01.DAT", "CUSTOMERS FILE", 8, 282, 36, kText11 + "SIIFDDDAASCUUUUDDDDDDDDT", "Cust. Id.",
     10},
    {"QR9-F02.DAT", "Vendors File", 8, 282, 31, kText11 + "SIIFDDDAA-CUUUUDDDD-T", "Vendor ID", 10},
    {"QR9-F03.DAT", "Inventory File", 15, 289, 41, "CTTITTTDCALLADDDQDQQQQQDDDDDQQQQDDDDDDDD",
     "Item Number", 16},
    {"QR9-F04.DAT", "Accounts Receivable Open Invoices", 8, 58, 10, "C-TAAATDDD-",
     "Customer Number", 8},
    {"QR9-F06.DAT", "Accounts Payable Open Invoices.", 8, 58, 10, "C-TAAATDDD-", "Vendor Number",
     8},
    {"QT9-F00.DAT", "Payroll Employee File", 8, 925, 80,
     "TTTTTTTTCCT-AAAAAA-I-C-DSSSC-" + std::string(20, 'D') + "-" + std::string(11, 'D') + "-" +
         std::string(24, 'D'),
     "Employee Id.", 8},
};

TEST(Layouts, EveryKindAsListed) {
  ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], static_cast<size_t>(kLayoutCount));
  for (int k = 0; k < kLayoutCount; ++k) {
    const Layout& layout = kLayouts[k];
    const Expected& e = kExpected[k];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(layout.name, e.name);
    EXPECT_STREQ(kNames[k], e.name);
    EXPECT_EQ(std::strlen(kNames[k]), static_cast<size_t>(kNameSize));
    EXPECT_STREQ(layout.title, e.title);
    EXPECT_EQ(layout.key_entry, e.key_entry);
    EXPECT_EQ(layout.record, e.record);
    EXPECT_LE(layout.record, kMaxRecord);
    EXPECT_LE(layout.key_entry, kMaxKeyEntry);
    EXPECT_EQ(signature(layout), e.signature);
    EXPECT_STREQ(layout.key.heading, e.key_heading);
    EXPECT_EQ(layout.key.width, e.key_width);
    EXPECT_EQ(layout.key.heading_alignment, kLeft);

    int bytes = 0;
    int columns = 1;
    for (int i = 0; i < layout.field_count; ++i) {
      const Field& f = layout.fields[i];
      bytes += f.bytes;
      if (f.conversion == Conversion::kSkipped) {
        EXPECT_EQ(f.heading, nullptr);
        continue;
      }
      ++columns;
      ASSERT_NE(f.heading, nullptr);
      EXPECT_GT(f.width, 0);
      static const int kFixedBytes[] = {0, 1, 1, 8, 4, 4, 2, 2, 4, 8, 0};
      if (f.conversion != Conversion::kText) {
        EXPECT_EQ(f.bytes, kFixedBytes[static_cast<int>(f.conversion)]) << f.heading;
      }
    }
    EXPECT_EQ(columns, e.columns);
    // Release 3's inventory has one byte more than its fields.
    EXPECT_EQ(bytes, k == 9 ? layout.record - 1 : layout.record);
  }
}

struct Column {
  int layout;
  int column;
  int offset;
  const char* heading;
  uint8_t heading_alignment;
  int width;
  uint8_t detail;
};

// Finds column `column` of a layout and the offset of its field.
const Field* find(const Layout& layout, int column, int* offset) {
  int c = 1;
  *offset = 0;
  for (int i = 0; i < layout.field_count; ++i) {
    const Field& f = layout.fields[i];
    if (f.conversion != Conversion::kSkipped && ++c == column) return &f;
    *offset += f.bytes;
  }
  return nullptr;
}

TEST(Layouts, ColumnsAtTheirOffsets) {
  const Column cases[] = {
      {0, 2, 0, "Acct. Name", kLeft, 22, kLeft},
      {0, 3, 21, "Type", kLeft, 4, kCentre},
      {0, 12, 71, "BAL.Forec.", kRight, 12, 2},
      {1, 13, 151, "Disc.Rate", kLeft, 10, 2},
      {1, 16, 159, "Type", kLeft, 5, kCentre},
      {1, 34, 256, "CostFOR", kLeft, 10, 0},
      {2, 21, 188, "Tax Rate", kRight, 10, 2},
      {2, 29, 224, "Pur.FOR", kRight, 10, 0},
      {3, 5, 27, "Fraction", kRight, 7, 0},
      {3, 9, 47, "Price    ", kRight, 12, 3},
      {3, 18, 96, "O.H. Units", kRight, 11, 3},
      {3, 25, 152, "Q.Purch.FOR", kRight, 12, 0},
      {3, 41, 280, "CostFOR", kRight, 12, 0},
      {4, 3, 2, "Inv. No.", kLeft, 10, kLeft},
      {4, 7, 23, "Reference", kRight, 10, kRight},
      {7, 18, 168, "Prev. Bal", kRight, 12, 2},
      {7, 23, 196, "Tax", kRight, 4, kCentre},
      {7, 36, 269, "Tax ID", kCentre, 13, kLeft},
      {8, 22, 196, "Tax", kRight, 4, kCentre},
      {8, 31, 269, "Tax ID", kCentre, 13, kLeft},
      {12, 13, 155, "Birth Date", kLeft, 10, 0},
      {12, 19, 180, "Dept.", kRight, 6, 0},
      {12, 21, 215, "Base Pay", kCentre, 13, 2},
      {12, 25, 235, "Marital St.", kLeft, 12, kCentre},
      {12, 26, 429, "Earn/Ded 1YTD", kRight, 11, 2},
      {12, 45, 581, "Earn/Ded 10QTD", kRight, 11, 2},
      {12, 46, 597, "G.FWH YTD", kRight, 13, 2},
      {12, 57, 733, "Fwh/Qtd", kRight, 13, 2},
      {12, 79, 909, "Gross Futa Qt", kRight, 14, 2},
      {12, 80, 917, "Gross Futa Ytd", kRight, 13, 2},
  };
  for (const Column& c : cases) {
    int offset = 0;
    const Field* f = find(kLayouts[c.layout], c.column, &offset);
    ASSERT_NE(f, nullptr) << c.heading;
    EXPECT_EQ(offset, c.offset) << c.heading;
    EXPECT_STREQ(f->heading, c.heading);
    EXPECT_EQ(f->heading_alignment, c.heading_alignment) << c.heading;
    EXPECT_EQ(f->width, c.width) << c.heading;
    if (f->conversion != Conversion::kDate) {
      EXPECT_EQ(f->detail, c.detail) << c.heading;
    }
  }
}

}  // namespace
}  // namespace korbalt
