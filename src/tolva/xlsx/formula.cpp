// The formula code is walked operand by operand; the walk's events build a
// tree (each expression's operands joined by the spreadsheet's operator
// precedence), and the tree is rendered as Excel's formula text.
#include "tolva/xlsx/formula.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/le_bytes.h"
#include "sheet/address.h"
#include "sheet/formula_code.h"
#include "sheet/formula_walk.h"
#include "sheet/function_table.h"
#include "tolva/xlsx/function_map.h"

namespace xlsx {
namespace {

using sheet::kArgumentSeparator;
using sheet::kCornerSize;
using sheet::kFlagAbsoluteColumn;
using sheet::kFlagAbsoluteRow;
using sheet::kFunctionParentheses;
using sheet::kOperatorAnd;
using sheet::kOperatorOr;
using sheet::kOperatorPrecedence;
using sheet::kTypeNegate;
using sheet::kTypeOperatorMask;

// Excel ranks ^, * and /, + and -, and the comparisons as the spreadsheet
// does (sheet::kOperatorPrecedence) and groups each from the left, so a
// tree of these needs no parentheses beyond its own.
constexpr const char* kOperatorText[16] = {nullptr, "+", "-",  "*", "/",  "^",  nullptr, nullptr,
                                           "<",     "=", "<=", ">", "<>", ">=", nullptr, nullptr};

bool is_comparison(uint8_t op) {
  return op >= sheet::kOperatorLess && op <= sheet::kOperatorGreaterEqual;
}

// Deepest function nesting the walk follows (each call takes at least two
// bytes of a cell record), and the deepest that Excel takes.
constexpr int kMaxWalkNesting = 512;
constexpr int kMaxExcelNesting = 64;

struct Node {
  enum class Kind : uint8_t { kCell, kRange, kNumber, kFunction, kBinary };
  Kind kind = Kind::kCell;
  bool negate = false;
  uint8_t op = 0;             // kBinary: the operator bits
  uint8_t code = 0;           // kFunction: the host function code
  size_t at = 0;              // kCell, kRange, kNumber: where its bytes start
  size_t length = 0;          // kNumber: its text's length
  std::vector<int> children;  // kBinary: left, right; kFunction: arguments
};

// Builds the tree from the walk's events. Each open expression is a frame of
// operands, each with the operator that joins it to the one before; at its
// end ("," or ")" of a function argument, or the formula's end) the frame is
// reduced by precedence into one node.
class TreeBuilder : public sheet::WalkVisitor {
 public:
  TreeBuilder() { frames_.push_back(Frame{}); }

  bool operand(uint8_t type, bool) {
    Frame& f = frames_.back();
    const uint8_t op = type & kTypeOperatorMask;
    if (f.items.empty() ? op != 0 : !sheet::is_operator(op)) return false;
    f.items.push_back(Item{op, (type & kTypeNegate) != 0, -1});
    return true;
  }
  bool cell(size_t at, const uint8_t*) {
    Node n;
    n.kind = Node::Kind::kCell;
    n.at = at;
    return attach(n);
  }
  bool range_first(size_t at, const uint8_t*, bool bare) {
    if (bare) {
      // A bare range begins its argument without a type byte of its own.
      if (!frames_.back().items.empty()) return false;
      frames_.back().items.push_back(Item{0, false, -1});
    }
    Node n;
    n.kind = Node::Kind::kRange;
    n.at = at;
    return attach(n);
  }
  // The last corner lies right after the first.
  bool range_last(size_t, const uint8_t*, bool) { return true; }
  bool number(size_t at, size_t length) {
    Node n;
    n.kind = Node::Kind::kNumber;
    n.at = at;
    n.length = length;
    return attach(n);
  }
  bool function(uint8_t code, const sheet::Function*, bool arguments) {
    Node n;
    n.kind = Node::Kind::kFunction;
    n.code = code;
    if (!attach(n)) return false;
    if (arguments) pending_ = static_cast<int>(nodes_.size()) - 1;
    return true;
  }
  bool separator(uint8_t b) {
    if (b == '(') {
      frames_.push_back(Frame{{}, pending_});
      return true;
    }
    int value;
    const int owner = frames_.back().owner;
    if (owner < 0 || !reduce(frames_.back(), &value)) return false;
    frames_.pop_back();
    nodes_[owner].children.push_back(value);
    if (b == kArgumentSeparator) frames_.push_back(Frame{{}, owner});
    return true;
  }

  // The formula's root node, once the walk is over.
  bool finish(int* root) { return frames_.size() == 1 && reduce(frames_.back(), root); }
  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  struct Item {
    uint8_t op;
    bool negate;
    int node;
  };
  struct Frame {
    std::vector<Item> items;
    int owner = -1;  // the function whose argument this is; -1 the formula
  };

  bool attach(Node n) {
    Frame& f = frames_.back();
    if (f.items.empty() || f.items.back().node >= 0) return false;
    n.negate = f.items.back().negate;
    nodes_.push_back(std::move(n));
    f.items.back().node = static_cast<int>(nodes_.size()) - 1;
    return true;
  }

  bool reduce(const Frame& f, int* out) {
    if (f.items.empty()) return false;
    std::vector<int> values;
    std::vector<uint8_t> ops;
    auto combine = [&] {
      Node n;
      n.kind = Node::Kind::kBinary;
      n.op = ops.back();
      ops.pop_back();
      const int right = values.back();
      values.pop_back();
      n.children = {values.back(), right};
      nodes_.push_back(std::move(n));
      values.back() = static_cast<int>(nodes_.size()) - 1;
    };
    for (const Item& item : f.items) {
      if (item.node < 0) return false;
      if (!values.empty()) {
        while (!ops.empty() && kOperatorPrecedence[ops.back()] >= kOperatorPrecedence[item.op])
          combine();
        ops.push_back(item.op);
      }
      values.push_back(item.node);
    }
    while (!ops.empty()) combine();
    *out = values.back();
    return true;
  }

  std::vector<Frame> frames_;
  std::vector<Node> nodes_;
  int pending_ = -1;
};

// Precedence of a rendered piece: a call, reference or number; a negated
// one (Excel negates before ^); an expression of an operator (its
// precedence above); a compound template (always in parentheses as an
// operand).
constexpr int kPieceAtom = 8;
constexpr int kPieceNegated = 7;
constexpr int kPieceCompound = 1;

struct Piece {
  std::string text;
  int precedence = kPieceAtom;
  bool logical = false;
  int nesting = 0;  // function calls inside each other
};

std::string shortest(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  std::string s(text, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

class Renderer {
 public:
  Renderer(const uint8_t* code, const std::vector<Node>& nodes) : code_(code), nodes_(nodes) {}

  bool render(int index, Piece* out) {
    if (depth_ >= kMaxFormulaDepth) {
      status_ = FormulaStatus::kTooDeep;
      return false;
    }
    ++depth_;
    const bool ok = render_node(index, out);
    --depth_;
    return ok;
  }

  FormulaStatus status() const { return status_; }
  uint8_t function_code() const { return function_code_; }
  int function_arguments() const { return function_arguments_; }

 private:
  static constexpr const char* kRef = "#REF!";

  bool render_node(int index, Piece* out) {
    const Node& n = nodes_[index];
    Piece p;
    bool ok = false;
    switch (n.kind) {
      case Node::Kind::kCell:
        ok = true;
        p.text = reference(code_ + n.at);
        break;
      case Node::Kind::kRange: {
        ok = true;
        const std::string first = reference(code_ + n.at);
        const std::string last = reference(code_ + n.at + kCornerSize);
        p.text = first == kRef || last == kRef ? kRef : first + ":" + last;
        break;
      }
      case Node::Kind::kNumber: {
        double v;
        ok = number_value(n, &v);
        if (ok) p.text = shortest(v);
        if (!ok) status_ = FormulaStatus::kMalformed;
        break;
      }
      case Node::Kind::kFunction:
        ok = function(n, &p);
        break;
      case Node::Kind::kBinary:
        ok = binary(n, &p);
        break;
    }
    if (!ok) return false;
    if (n.negate) {
      p.text = "-" + operand_text(p, kPieceNegated);
      p.precedence = kPieceNegated;
      p.logical = false;
    }
    if (p.text.size() > kMaxFormulaText || p.nesting > kMaxExcelNesting) {
      status_ = FormulaStatus::kTooLong;
      return false;
    }
    *out = std::move(p);
    return true;
  }

  static std::string reference(const uint8_t* p) {
    const uint16_t row = pc::le16(p);
    const uint8_t column = p[2], flags = p[3];
    if (row == 0 || column == 0 || column > 254) return kRef;
    std::string s;
    if (flags & kFlagAbsoluteColumn) s += '$';
    s += sheet::column_letters(column);
    if (flags & kFlagAbsoluteRow) s += '$';
    s += std::to_string(row);
    return s;
  }

  bool number_value(const Node& n, double* v) const {
    char text[64];
    if (n.length == 0 || n.length >= sizeof text) return false;
    std::memcpy(text, code_ + n.at, n.length);
    text[n.length] = '\0';
    char* end = nullptr;
    *v = std::strtod(text, &end);
    return end == text + n.length && std::isfinite(*v) && text[0] != '-' && text[0] != '+';
  }

  // The piece as an operand of something of precedence `needed`.
  static std::string operand_text(const Piece& p, int needed) {
    return p.precedence < needed ? "(" + p.text + ")" : p.text;
  }

  bool binary(const Node& n, Piece* out) {
    if (n.op == kOperatorAnd || n.op == kOperatorOr) {
      // A chain of the same operator is one call: AND(a,b,c).
      std::vector<int> operands;
      collect(n, n.op, &operands);
      std::string text = n.op == kOperatorAnd ? "AND(" : "OR(";
      int nesting = 0;
      for (size_t i = 0; i < operands.size(); ++i) {
        Piece p;
        if (!render(operands[i], &p)) return false;
        if (i > 0) text += ',';
        text += p.text;
        if (p.nesting > nesting) nesting = p.nesting;
        if (text.size() > kMaxFormulaText) return too_long();
      }
      out->text = text + ")";
      out->precedence = kPieceAtom;
      out->logical = true;
      out->nesting = nesting + 1;
      return true;
    }
    Piece left, right;
    if (!render(n.children[0], &left) || !render(n.children[1], &right)) return false;
    const int precedence = kOperatorPrecedence[n.op];
    if (is_comparison(n.op)) {
      // Excel compares a logical value with a number as unequal types: the
      // spreadsheet's 1 or 0 is compared instead.
      as_number(&left);
      as_number(&right);
    }
    out->text =
        operand_text(left, precedence) + kOperatorText[n.op] + operand_text(right, precedence + 1);
    out->precedence = precedence;
    out->logical = is_comparison(n.op);
    out->nesting = left.nesting > right.nesting ? left.nesting : right.nesting;
    return true;
  }

  static void as_number(Piece* p) {
    if (!p->logical) return;
    p->text = "N(" + p->text + ")";
    p->precedence = kPieceAtom;
    p->logical = false;
  }

  // The operands of a chain of `op` from the left, walked with a stack of
  // its own (a chain may be as long as the code).
  void collect(const Node& n, uint8_t op, std::vector<int>* operands) const {
    std::vector<int> pending(n.children.rbegin(), n.children.rend());
    while (!pending.empty()) {
      const int child = pending.back();
      pending.pop_back();
      const Node& c = nodes_[child];
      if (c.kind == Node::Kind::kBinary && c.op == op && !c.negate) {
        pending.insert(pending.end(), c.children.rbegin(), c.children.rend());
      } else {
        operands->push_back(child);
      }
    }
  }

  bool too_long() {
    status_ = FormulaStatus::kTooLong;
    return false;
  }

  bool function(const Node& n, Piece* out) {
    std::vector<Piece> arguments(n.children.size());
    int nesting = 0;
    for (size_t i = 0; i < n.children.size(); ++i) {
      if (!render(n.children[i], &arguments[i])) return false;
      if (arguments[i].nesting > nesting) nesting = arguments[i].nesting;
    }
    if (n.code == kFunctionParentheses) {
      if (arguments.size() != 1) {
        status_ = FormulaStatus::kMalformed;
        return false;
      }
      out->text = "(" + arguments[0].text + ")";
      out->logical = arguments[0].logical;
      out->nesting = nesting;
      return true;
    }
    const FunctionMapping* m = find_mapping(n.code, static_cast<int>(arguments.size()));
    if (m == nullptr) {
      status_ = FormulaStatus::kNoCounterpart;
      function_code_ = n.code;
      function_arguments_ = static_cast<int>(arguments.size());
      return false;
    }
    if (!fill(m->excel, n, arguments, &out->text)) return false;
    out->precedence = m->compound ? kPieceCompound : kPieceAtom;
    out->nesting = nesting + 1;
    out->logical = m->logical == Logical::kYes;
    if (m->logical == Logical::kFromValues) {
      for (size_t i = 1; i < arguments.size(); ++i) out->logical |= arguments[i].logical;
    }
    return true;
  }

  // Fills in a template (see function_map.h).
  bool fill(const char* t, const Node& n, const std::vector<Piece>& arguments, std::string* out) {
    std::string text;
    while (*t != '\0') {
      if (*t != '{') {
        text += *t++;
        continue;
      }
      ++t;
      const size_t k = static_cast<size_t>(*t++ - '1');
      if (k >= arguments.size()) {
        status_ = FormulaStatus::kMalformed;
        return false;
      }
      if (*t == '}') {
        text += arguments[k].text;
      } else if (*t == '!') {
        text += operand_text(arguments[k], kPieceAtom);
        ++t;
      } else if (*t == '.') {
        for (size_t i = k; i < arguments.size(); ++i) {
          if (i > k) text += ',';
          text += arguments[i].text;
        }
        t += 2;
      } else {  // "+K"
        char* end = nullptr;
        const long add = std::strtol(t + 1, &end, 10);
        t = end;
        const Node& a = nodes_[n.children[k]];
        double v;
        if (a.kind == Node::Kind::kNumber && number_value(a, &v)) {
          text += shortest((a.negate ? -v : v) + static_cast<double>(add));
        } else {
          text +=
              operand_text(arguments[k], kOperatorPrecedence[1] + 1) + "+" + std::to_string(add);
        }
      }
      ++t;  // "}"
      if (text.size() > kMaxFormulaText) return too_long();
    }
    *out = std::move(text);
    return true;
  }

  const uint8_t* code_;
  const std::vector<Node>& nodes_;
  FormulaStatus status_ = FormulaStatus::kMalformed;
  int depth_ = 0;
  uint8_t function_code_ = 0;
  int function_arguments_ = 0;
};

}  // namespace

ExcelFormula excel_formula(const uint8_t* code, size_t available) {
  ExcelFormula result;
  TreeBuilder builder;
  int terminator = -1;
  size_t end = 0;
  int root = -1;
  if (!sheet::walk_formula(code, available, sheet::WalkBounds::kStrict, kMaxWalkNesting, builder,
                           &terminator, &end) ||
      terminator != sheet::kFormulaEnd || !builder.finish(&root)) {
    return result;
  }
  Renderer renderer(code, builder.nodes());
  Piece p;
  if (!renderer.render(root, &p)) {
    result.status = renderer.status();
    result.function = renderer.function_code();
    result.function_arguments = renderer.function_arguments();
    return result;
  }
  result.text = p.logical ? "N(" + p.text + ")" : std::move(p.text);
  if (result.text.size() > kMaxFormulaText) {
    result.status = FormulaStatus::kTooLong;
    result.text.clear();
    return result;
  }
  result.status = FormulaStatus::kOk;
  return result;
}

}  // namespace xlsx
