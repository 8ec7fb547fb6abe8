// The hook through which an error in the source text finds its position.
//
// `error_exit_at_line` prints the name of the file that holds the current
// input line and that line's number within the file. Only the source reader
// knows both (it keeps the input line number and the map from lines of the
// expanded text back to files and lines), so it implements this interface
// and sets RunContext::line_locator while it is active.
#pragma once

#include <cstdint>

namespace vornec {

struct SourcePosition {
  const char* file_name = nullptr;  // NUL-terminated, printed as stored
  uint16_t line = 0;                // printed as five digits
};

class LineLocator {
 public:
  virtual ~LineLocator() = default;
  // The position of the current input line. Returns false when it is not
  // known; the report then names `source_name` and line 0.
  virtual bool current_position(SourcePosition* position) const = 0;
};

}  // namespace vornec
