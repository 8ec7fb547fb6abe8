// The mapping between a worksheet cell's format byte and the two format bytes
// of a value cell (decimals and format code), both ways: the spreadsheet's
// one mapping of format codes (sheet/number_format.h).
#include "korshen/reader.h"
#include "korshen/settings.h"
#include "sheet/number_format.h"

namespace korshen {

uint8_t sheet_format_byte(uint8_t decimals, uint8_t format_code) {
  return sheet::worksheet_format_of_code(decimals, format_code);
}

void host_format(uint8_t sheet_format, uint8_t* decimals, uint8_t* format_code) {
  sheet::code_of_worksheet_format(sheet_format, decimals, format_code);
}

void cell_format(uint8_t sheet_format, uint8_t* decimals, uint8_t* format_code) {
  sheet::code_of_worksheet_format(sheet_format, decimals, format_code);
}

}  // namespace korshen
