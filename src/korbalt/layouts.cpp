#include "korbalt/layouts.h"

#include <cstddef>

namespace korbalt {
namespace {

constexpr Conversion T = Conversion::kText;
constexpr Conversion CH = Conversion::kCharacter;
constexpr Conversion TF = Conversion::kTypeFlag;
constexpr Conversion DB = Conversion::kDouble;
constexpr Conversion SG = Conversion::kSingle;
constexpr Conversion I32 = Conversion::kSigned32;
constexpr Conversion U16 = Conversion::kUnsigned16;
constexpr Conversion I16 = Conversion::kSigned16;
constexpr Conversion DT = Conversion::kDate;
constexpr Conversion QF = Conversion::kQuantity;
constexpr Conversion SK = Conversion::kSkipped;
constexpr uint8_t L = kLeft;
constexpr uint8_t R = kRight;
constexpr uint8_t C = kCentre;

// Each row: bytes, conversion, alignment or decimals, heading, heading
// alignment, width. A skipped field has no heading.

// Chart of accounts, both releases: 79 bytes, 12 columns.
const Field kF00[] = {
    {21, T, L, "Acct. Name", L, 22}, {1, CH, C, "Type", L, 4},
    {1, CH, C, "Level", L, 6},       {1, CH, C, "Gnrl./Det.", L, 10},
    {7, T, L, "Genrl.Act", L, 10},   {8, DB, 2, "Prev. Bal", R, 12},
    {8, DB, 2, "This Month", R, 12}, {8, DB, 2, "BAL. YBL", R, 12},
    {8, DB, 2, "BAL. LY", R, 12},    {8, DB, 2, "BAL. YTD", R, 12},
    {8, DB, 2, "BAL.Forec.", R, 12},
};

// Customers, older release: 264 bytes, 34 columns.
const Field kQrxF01[] = {
    {31, T, L, "Customer Name", L, 32},
    {31, T, L, "Contact", L, 32},
    {31, T, L, "Address", L, 32},
    {16, T, L, "City", L, 17},
    {4, T, L, "ST", L, 3},
    {11, T, L, "Zip Code", L, 11},
    {4, T, L, "Area", L, 4},
    {9, T, L, "+ Phone", L, 10},
    {3, T, C, "Msg.", L, 5},
    {5, T, L, "SalesP.", L, 8},
    {6, T, L, "GL Dept", L, 7},
    {4, SG, 2, "Disc.Rate", L, 10},
    {2, I16, 0, "Disc.Days", L, 10},
    {2, I16, 0, "Due Days", L, 10},
    {1, TF, C, "Type", L, 5},
    {8, DB, 2, "Cred. Lim.", L, 12},
    {8, DB, 2, "This Per.", L, 12},
    {4, DT, 0, "Lst Sal", L, 10},
    {4, DT, 0, "Lst Pmt", L, 10},
    {4, SG, 2, "Fin.Chrg.", L, 10},
    {4, SG, 2, "Tax Rate", L, 10},
    {2, U16, 0, "#Inv.YBL", L, 10},
    {2, U16, 0, "#Inv.LY", L, 10},
    {2, U16, 0, "#Inv.YTD", L, 10},
    {2, U16, 0, "#Inv.FOR", L, 10},
    {8, DB, 0, "Sal.YBL", L, 10},
    {8, DB, 0, "Sal.LY", L, 10},
    {8, DB, 0, "Sal.YTD", L, 10},
    {8, DB, 0, "Sal.FOR", L, 10},
    {8, DB, 0, "CostYBL", L, 10},
    {8, DB, 0, "CostLY", L, 10},
    {8, DB, 0, "CostYTD", L, 10},
    {8, DB, 0, "CostFOR", L, 10},
};

// Customers, release 3: 282 bytes, 36 columns.
const Field kQr9F01[] = {
    {31, T, L, "Customer Name", L, 32},
    {31, T, L, "Contact", L, 32},
    {31, T, L, "Address", L, 32},
    {16, T, L, "City", L, 17},
    {4, T, L, "ST", L, 3},
    {11, T, L, "Zip Code", L, 11},
    {4, T, L, "Area", L, 4},
    {9, T, L, "+ Phone", L, 10},
    {3, T, C, "Msg.", L, 5},
    {5, T, L, "SalesP.", L, 8},
    {6, T, L, "GL Dept", L, 7},
    {4, SG, 2, "Disc.Rate", R, 10},
    {2, I16, 0, "Disc.Days", R, 10},
    {2, I16, 0, "Due Days", R, 10},
    {1, TF, C, "Type", R, 5},
    {8, DB, 2, "Cred. Lim.", R, 12},
    {8, DB, 2, "Prev. Bal", R, 12},
    {8, DB, 2, "This Per.", R, 12},
    {4, DT, 0, "Lst Sal", R, 10},
    {4, DT, 0, "Lst Pmt", R, 10},
    {4, SG, 2, "Fin.Chrg.", R, 10},
    {1, CH, C, "Tax", R, 4},
    {2, U16, 0, "#Inv.YBL", R, 10},
    {2, U16, 0, "#Inv.LY", R, 10},
    {2, U16, 0, "#Inv.YTD", R, 10},
    {2, U16, 0, "#Inv.FOR", R, 10},
    {8, DB, 0, "Sal.YBL", R, 10},
    {8, DB, 0, "Sal.LY", R, 10},
    {8, DB, 0, "Sal.YTD", R, 10},
    {8, DB, 0, "Sal.FOR", R, 10},
    {8, DB, 0, "CostYBL", R, 10},
    {8, DB, 0, "CostLY", R, 10},
    {8, DB, 0, "CostYTD", R, 10},
    {8, DB, 0, "CostFOR", R, 10},
    {13, T, L, "Tax ID", C, 13},
};

// Vendors, older release: 264 bytes, 29 columns.
const Field kQrxF02[] = {
    {31, T, L, "Vendor Name", L, 32},
    {31, T, L, "Contact", L, 32},
    {31, T, L, "Address", L, 32},
    {16, T, L, "City", L, 17},
    {4, T, L, "ST", L, 3},
    {11, T, L, "Zip Code", L, 11},
    {4, T, L, "Area", L, 4},
    {9, T, L, "+ Phone", L, 10},
    {3, T, C, "Msg.", L, 5},
    {5, T, L, "Territ.", L, 8},
    {6, T, L, "Type", L, 6},
    {4, SG, 2, "Disc.Rate", R, 10},
    {2, I16, 0, "Disc.Days", R, 10},
    {2, I16, 0, "Due Days", R, 10},
    {1, TF, C, "Type", R, 5},
    {8, DB, 2, "Cred. Lim.", R, 12},
    {8, DB, 2, "This Per.", R, 12},
    {4, DT, 0, "Lst Pur", R, 10},
    {4, DT, 0, "Lst Pmt", R, 10},
    {4, SK, 0, nullptr, 0, 0},
    {4, SG, 2, "Tax Rate", R, 10},
    {2, U16, 0, "#Inv.YBL", R, 10},
    {2, U16, 0, "#Inv.LY", R, 10},
    {2, U16, 0, "#Inv.YTD", R, 10},
    {2, U16, 0, "#Inv.FOR", R, 10},
    {8, DB, 0, "Pur.YBL", R, 10},
    {8, DB, 0, "Pur.LY", R, 10},
    {8, DB, 0, "Pur.YTD", R, 10},
    {8, DB, 0, "Pur.FOR", R, 10},
    {32, SK, 0, nullptr, 0, 0},
};

// Vendors, release 3: 282 bytes, 31 columns.
const Field kQr9F02[] = {
    {31, T, L, "Vendor Name", L, 32},
    {31, T, L, "Contact", L, 32},
    {31, T, L, "Address", L, 32},
    {16, T, L, "City", L, 17},
    {4, T, L, "ST", L, 3},
    {11, T, L, "Zip Code", L, 11},
    {4, T, L, "Area", L, 4},
    {9, T, L, "+ Phone", L, 10},
    {3, T, C, "Msg.", L, 5},
    {5, T, L, "Territ.", L, 8},
    {6, T, L, "Type", L, 6},
    {4, SG, 2, "Disc.Rate", R, 10},
    {2, I16, 0, "Disc.Days", R, 10},
    {2, I16, 0, "Due Days", R, 10},
    {1, TF, C, "Type", R, 5},
    {8, DB, 2, "Cred. Lim.", R, 12},
    {8, DB, 2, "Prev. Bal", R, 12},
    {8, DB, 2, "This Per.", R, 12},
    {4, DT, 0, "Lst Pur", R, 10},
    {4, DT, 0, "Lst Pmt", R, 10},
    {4, SK, 0, nullptr, 0, 0},
    {1, CH, C, "Tax", R, 4},
    {2, U16, 0, "#Inv.YBL", R, 10},
    {2, U16, 0, "#Inv.LY", R, 10},
    {2, U16, 0, "#Inv.YTD", R, 10},
    {2, U16, 0, "#Inv.FOR", R, 10},
    {8, DB, 0, "Pur.YBL", R, 10},
    {8, DB, 0, "Pur.LY", R, 10},
    {8, DB, 0, "Pur.YTD", R, 10},
    {8, DB, 0, "Pur.FOR", R, 10},
    {32, SK, 0, nullptr, 0, 0},
    {13, T, L, "Tax ID", C, 13},
};

// Inventory, both releases: 288 bytes, 41 columns (release 3 has one more
// byte at the end of each record, skipped).
const Field kF03[] = {
    {1, CH, C, "I/S", C, 4},          {21, T, L, "Description", L, 22},
    {5, T, L, "Measure", L, 6},       {2, I16, 0, "Fraction", R, 7},
    {6, T, L, "G/L Dept.", C, 10},    {5, T, L, "Bin", L, 6},
    {7, T, L, "Vendor", L, 8},        {8, DB, 3, "Price    ", R, 12},
    {1, CH, C, "Tax?", C, 5},         {4, DT, 0, "LstSalDate", R, 10},
    {4, I32, 0, "Minimum", R, 10},    {4, I32, 0, "Reorder", R, 10},
    {4, DT, 0, "LstPurDate", R, 10},  {8, DB, 3, "Last Price", R, 12},
    {8, DB, 3, "Stand.Cost", R, 12},  {8, DB, 3, "Avg. Cost", R, 12},
    {8, QF, 3, "O.H. Units", R, 11},  {8, DB, 2, "O.H. Dollars", R, 12},
    {8, QF, 3, "Committed", R, 11},   {8, QF, 3, "On Order", R, 11},
    {8, QF, 0, "Q.Purch.YBL", R, 12}, {8, QF, 0, "Q.Purch.LY", R, 12},
    {8, QF, 0, "Q.Purch.YTD", R, 12}, {8, DB, 0, "Q.Purch.FOR", R, 12},
    {8, DB, 0, "$.Purch.YBL", R, 12}, {8, DB, 0, "$.Purch.LY", R, 12},
    {8, DB, 0, "$.Purch.YTD", R, 12}, {8, DB, 0, "$.Purch.FOR", R, 12},
    {8, QF, 0, "Q.Sold.YBL", R, 12},  {8, QF, 0, "Q.Sold.LY", R, 12},
    {8, QF, 0, "Q.Sold.YTD", R, 12},  {8, QF, 0, "Q.Sold.FOR", R, 12},
    {8, DB, 0, "$.Sold.YBL", R, 12},  {8, DB, 0, "$.Sold.LY", R, 12},
    {8, DB, 0, "$.Sold.YTD", R, 12},  {8, DB, 0, "$.Sold.FOR", R, 12},
    {8, DB, 0, "CostYBL", R, 12},     {8, DB, 0, "CostLY", R, 12},
    {8, DB, 0, "CostYTD", R, 12},     {8, DB, 0, "CostFOR", R, 12},
};

// Open invoices, receivable and payable, both releases: 58 bytes, 10 columns.
const Field kF04F06[] = {
    {1, CH, C, "CODE", L, 5},        {1, SK, 0, nullptr, 0, 0},
    {9, T, L, "Inv. No.", L, 10},    {4, DT, 0, "Trns.Date", R, 10},
    {4, DT, 0, "Disc.Date", R, 10},  {4, DT, 0, "Due Date", R, 10},
    {7, T, R, "Reference", R, 10},   {8, DB, 2, "Balance", R, 12},
    {8, DB, 2, "Disc.Avail", R, 12}, {8, DB, 2, "Disc.Taken", R, 12},
    {4, SK, 0, nullptr, 0, 0},
};

// Payroll employees: 925 bytes, 80 columns.
const Field kQt9F00[] = {
    {31, T, L, "Employee Name", L, 31},
    {31, T, L, "Address", L, 31},
    {16, T, L, "City", C, 17},
    {3, T, L, "ST", C, 5},
    {11, T, L, "Zip Code", L, 12},
    {4, T, L, "Area", L, 5},
    {9, T, L, "+ Phone", L, 10},
    {12, T, L, "Soc. Sec.", L, 13},
    {1, CH, C, "Sex", L, 4},
    {1, CH, C, "Mar/St.", L, 8},
    {5, T, L, "Origen", L, 7},
    {31, SK, 0, nullptr, 0, 0},
    {4, DT, 0, "Birth Date", L, 10},
    {4, DT, 0, "Hire Date", L, 10},
    {4, DT, 0, "Rev. Date", L, 10},
    {4, DT, 0, "Review Date", L, 10},
    {4, DT, 0, "Promotion", L, 10},
    {4, DT, 0, "Terminat.", L, 10},
    {1, SK, 0, nullptr, 0, 0},
    {2, I16, 0, "Dept.", R, 6},
    {31, SK, 0, nullptr, 0, 0},
    {1, CH, C, "Type", L, 5},
    {1, SK, 0, nullptr, 0, 0},
    {8, DB, 2, "Base Pay", C, 13},
    {4, SG, 2, "Pay Rate", R, 10},
    {4, SG, 2, "Overt. 1", R, 10},
    {4, SG, 2, "Overt. 2", R, 10},
    {1, CH, C, "Marital St.", L, 12},
    {193, SK, 0, nullptr, 0, 0},
    {8, DB, 2, "Earn/Ded 1YTD", R, 11},
    {8, DB, 2, "Earn/Ded 1QTD", R, 11},
    {8, DB, 2, "Earn/Ded 2YTD", R, 11},
    {8, DB, 2, "Earn/Ded 2QTD", R, 11},
    {8, DB, 2, "Earn/Ded 3YTD", R, 11},
    {8, DB, 2, "Earn/Ded 3QTD", R, 11},
    {8, DB, 2, "Earn/Ded 4YTD", R, 11},
    {8, DB, 2, "Earn/Ded 4QTD", R, 11},
    {8, DB, 2, "Earn/Ded 5YTD", R, 11},
    {8, DB, 2, "Earn/Ded 5QTD", R, 11},
    {8, DB, 2, "Earn/Ded 6YTD", R, 11},
    {8, DB, 2, "Earn/Ded 6QTD", R, 11},
    {8, DB, 2, "Earn/Ded 7YTD", R, 11},
    {8, DB, 2, "Earn/Ded 7QTD", R, 11},
    {8, DB, 2, "Earn/Ded 8YTD", R, 11},
    {8, DB, 2, "Earn/Ded 8QTD", R, 11},
    {8, DB, 2, "Earn/Ded 9YTD", R, 11},
    {8, DB, 2, "Earn/Ded 9QTD", R, 11},
    {8, DB, 2, "Earn/Ded 10YTD", R, 11},
    {8, DB, 2, "Earn/Ded 10QTD", R, 11},
    {8, SK, 0, nullptr, 0, 0},
    {8, DB, 2, "G.FWH YTD", R, 13},
    {8, DB, 2, "G.Fica/QTD", R, 13},
    {8, DB, 2, "G.Fica/YTD", R, 13},
    {8, DB, 2, "G.Suta/QTD", R, 13},
    {8, DB, 2, "G.Suta/YTD", R, 13},
    {8, DB, 2, "Tips/QTD", R, 13},
    {8, DB, 2, "Tips/YTD", R, 13},
    {8, DB, 2, "EIC/Qtd", R, 13},
    {8, DB, 2, "EIC/Ytd", R, 13},
    {8, DB, 2, "Net/Qtd", R, 13},
    {8, DB, 2, "Net/Ytd", R, 13},
    {48, SK, 0, nullptr, 0, 0},
    {8, DB, 2, "Fwh/Qtd", R, 13},
    {8, DB, 2, "Fwh/Ytd", R, 13},
    {8, DB, 2, "Fica/Qtd", R, 13},
    {8, DB, 2, "Fica/Ytd", R, 13},
    {8, DB, 2, "State/Qtd", R, 13},
    {8, DB, 2, "State/Ytd", R, 13},
    {8, DB, 2, "City/Qtd", R, 13},
    {8, DB, 2, "City/Ytd", R, 13},
    {8, DB, 2, "Sdif/Qtd", R, 13},
    {8, DB, 2, "Sdif/Ytd", R, 13},
    {8, DB, 2, "Fica Lia.Qt", R, 13},
    {8, DB, 2, "Fica Lia.Yr", R, 13},
    {8, DB, 2, "Futa Lia.Qt", R, 13},
    {8, DB, 2, "Futa Lia.Yr", R, 13},
    {8, DB, 2, "Suta Lia.Qt", R, 13},
    {8, DB, 2, "Suta Lia.Yr", R, 13},
    {8, DB, 2, "Liab.#1/qtd", R, 13},
    {8, DB, 2, "Liab.#1/ytd", R, 13},
    {8, DB, 2, "Liab.#2/qtd", R, 13},
    {8, DB, 2, "Liab.#2/ytd", R, 13},
    {8, DB, 2, "Liab.#3/qtd", R, 13},
    {8, DB, 2, "Liab.#3/ytd", R, 13},
    {8, DB, 2, "Gross Futa Qt", R, 14},
    {8, DB, 2, "Gross Futa Ytd", R, 13},
};

template <std::size_t N>
constexpr uint8_t count(const Field (&)[N]) {
  return static_cast<uint8_t>(N);
}

constexpr Field key(const char* heading, uint8_t width) {
  return Field{0, T, L, heading, L, width};
}

}  // namespace

const Layout kLayouts[kLayoutCount] = {
    // The older release of the accounting package.
    {"QRX-F00.DAT", "CHART OF ACCOUNTS", 8, 79, key("Acct. No.", 10), kF00, count(kF00)},
    {"QRX-F01.DAT", "CUSTOMERS FILE", 8, 264, key("Cust. Id.", 10), kQrxF01, count(kQrxF01)},
    {"QRX-F02.DAT", "Vendors File", 8, 264, key("Vendor ID", 10), kQrxF02, count(kQrxF02)},
    {"QRX-F03.DAT", "Inventory File", 15, 288, key("Item Number", 16), kF03, count(kF03)},
    {"QRX-F04.DAT", "Accounts Receivable Open Invoices", 8, 58, key("Customer Number", 8), kF04F06,
     count(kF04F06)},
    {"QRX-F06.DAT", "Accounts Payable Open Invoices.", 8, 58, key("Vendor Number", 8), kF04F06,
     count(kF04F06)},
    // Release 3.
    {"QR9-F00.DAT", "CHART OF ACCOUNTS", 8, 79, key("Acct. No.", 10), kF00, count(kF00)},
    {"QR9-F01.DAT", "CUSTOMERS FILE", 8, 282, key("Cust. Id.", 10), kQr9F01, count(kQr9F01)},
    {"QR9-F02.DAT", "Vendors File", 8, 282, key("Vendor ID", 10), kQr9F02, count(kQr9F02)},
    {"QR9-F03.DAT", "Inventory File", 15, 289, key("Item Number", 16), kF03, count(kF03)},
    {"QR9-F04.DAT", "Accounts Receivable Open Invoices", 8, 58, key("Customer Number", 8), kF04F06,
     count(kF04F06)},
    {"QR9-F06.DAT", "Accounts Payable Open Invoices.", 8, 58, key("Vendor Number", 8), kF04F06,
     count(kF04F06)},
    // The payroll package.
    {"QT9-F00.DAT", "Payroll Employee File", 8, 925, key("Employee Id.", 8), kQt9F00,
     count(kQt9F00)},
};

const char* const kNames[kLayoutCount] = {
    "QRX-F00.DAT", "QRX-F01.DAT", "QRX-F02.DAT", "QRX-F03.DAT", "QRX-F04.DAT",
    "QRX-F06.DAT", "QR9-F00.DAT", "QR9-F01.DAT", "QR9-F02.DAT", "QR9-F03.DAT",
    "QR9-F04.DAT", "QR9-F06.DAT", "QT9-F00.DAT",
};

}  // namespace korbalt
