/*
 * Parses one JSON document into a tree of Node values and refuses input outside the grammar, such
 * as trailing commas or text after the value. read_value looks at the next character and picks the
 * reader for that kind; arrays and objects call it again for their contents. The readers share one
 * cursor that moves only through advance, which keeps the byte offset, line and column in step.
 * The first error ends the parse and reports the position reached. Each node records where it
 * ended, so callers can place their own messages through type_error and with_position.
 */
#include "lib/strict_json.h"

#include <charconv>

namespace quorvel::lib::json {
namespace {

// Makes a single pass over text it does not own, so the text must outlive the Reader and each
// document needs a new one.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Node> document() {
    skip_blanks();
    auto value = read_value(0);
    if (!value) return value;
    skip_blanks();
    if (pos_ < text_.size()) {
      // The unexpected character is consumed first so that the reported column includes it; other
      // errors below do the same.
      advance();
      return fail("trailing characters");
    }
    return value;
  }

 private:
  // The root is at depth 0 and each enclosing array or object adds one, so a value at depth 129 is
  // refused. This bounds the recursion, and with it the stack that nested input can use.
  static constexpr int kMaxDepth = 128;

  Error fail(std::string message) const { return Error{with_position(std::move(message), at_)}; }

  bool at_end() const { return pos_ >= text_.size(); }
  // Neither peek nor advance checks for the end, so the caller has to rule out at_end first.
  char peek() const { return text_[pos_]; }
  void advance() {
    if (text_[pos_] == '\n') {
      ++at_.line;
      // The column counts bytes consumed on the current line, so it is 0 right after a newline,
      // and a character of several UTF-8 bytes adds several.
      at_.column = 0;
    } else {
      ++at_.column;
    }
    ++pos_;
  }
  void skip_blanks() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
      advance();
  }

  Result<Node> read_value(int depth) {
    if (at_end()) return fail("EOF while parsing a value");
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    char c = peek();
    Node node;
    switch (c) {
      case '{':
        return read_object(depth);
      case '[':
        return read_array(depth);
      case '"': {
        advance();
        ASSIGN_OR_RETURN(auto text, read_string_body());
        node.kind = Node::Kind::String;
        node.text = std::move(text);
        break;
      }
      case 't':
      case 'f':
      case 'n': {
        std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
        // Letters are compared one by one, so "nul" gives the EOF message and "nulx" gives
        // "expected ident". Whatever follows a complete word is left to the caller.
        for (char expected : word) {
          if (at_end()) return fail("EOF while parsing a value");
          if (peek() != expected) {
            advance();
            return fail("expected ident");
          }
          advance();
        }
        node.kind = c == 'n' ? Node::Kind::Null : Node::Kind::Bool;
        node.boolean = c == 't';
        break;
      }
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          auto number = read_number();
          if (!number) return number;
          node = std::move(*number);
          break;
        }
        advance();
        return fail("expected value");
    }
    node.end = at_;
    return node;
  }

  Result<Node> read_number() {
    std::size_t start = pos_;
    bool integer = true;
    if (peek() == '-') advance();
    if (at_end()) return fail("EOF while parsing a value");
    // A leading zero stands alone: in 012 the number ends after the 0, and the caller rejects the
    // 1 that follows.
    if (peek() == '0') {
      advance();
    } else if (peek() >= '1' && peek() <= '9') {
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    } else {
      advance();
      return fail("invalid number");
    }
    if (!at_end() && peek() == '.') {
      integer = false;
      advance();
      if (at_end() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      advance();
      if (!at_end() && (peek() == '+' || peek() == '-')) advance();
      if (at_end() || peek() < '0' || peek() > '9') return fail("invalid number");
      while (!at_end() && peek() >= '0' && peek() <= '9') advance();
    }
    Node node;
    node.kind = Node::Kind::Number;
    node.text = std::string(text_.substr(start, pos_ - start));
    node.integer = integer;
    // The digits stay in text, and int_value counts only when they fit: 9223372036854775807 does,
    // while one more makes from_chars report an error and fits_i64 false.
    if (integer) {
      auto [ptr, ec] =
          std::from_chars(node.text.data(), node.text.data() + node.text.size(), node.int_value);
      node.fits_i64 = ec == std::errc() && ptr == node.text.data() + node.text.size();
    }
    node.end = at_;
    return node;
  }

  Result<unsigned> read_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string");
      char c = peek();
      advance();
      // Each digit moves the earlier ones up by four bits: 00e9 gives 0xE9, which is 233.
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else
        return fail("invalid escape");
    }
    return value;
  }

  // The size of cp selects one to four bytes; the first carries the top bits and each later one
  // six more. For 0xE9 the result is C3 A9.
  static void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Called after the opening quote.
  Result<std::string> read_string_body() {
    std::string out;
    while (true) {
      if (at_end()) return fail("EOF while parsing a string");
      char c = peek();
      advance();
      if (c == '"') return out;
      // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
      // taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_end()) return fail("EOF while parsing a string");
      char e = peek();
      advance();
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          ASSIGN_OR_RETURN(auto first, read_hex4());
          unsigned cp = first;
          // A unit from DC00 to DFFF is the second half of a pair and cannot come first.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_end() || peek() != '\\') return fail("unexpected end of hex escape");
            advance();
            if (at_end() || peek() != 'u') return fail("unexpected end of hex escape");
            advance();
            ASSIGN_OR_RETURN(auto second, read_hex4());
            if (second < 0xDC00 || second > 0xDFFF)
              return fail("lone leading surrogate in hex escape");
            // Each half holds ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return fail("invalid escape");
      }
    }
  }

  Result<Node> read_array(int depth) {
    advance();  // '['
    Node node;
    node.kind = Node::Kind::Array;
    skip_blanks();
    // The empty array is handled before the loop, so inside it a value must follow each comma: in
    // [1,] read_value meets the bracket and fails.
    if (!at_end() && peek() == ']') {
      advance();
      node.end = at_;
      return node;
    }
    while (true) {
      skip_blanks();
      auto item = read_value(depth + 1);
      if (!item) return item;
      node.items.push_back(std::move(*item));
      skip_blanks();
      if (at_end()) return fail("EOF while parsing a list");
      char c = peek();
      advance();
      if (c == ']') break;
      if (c != ',') return fail("expected `,` or `]`");
    }
    node.end = at_;
    return node;
  }

  Result<Node> read_object(int depth) {
    advance();  // '{'
    Node node;
    node.kind = Node::Kind::Object;
    skip_blanks();
    if (!at_end() && peek() == '}') {
      advance();
      node.end = at_;
      return node;
    }
    while (true) {
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      // This also refuses a trailing comma, because the closing brace then stands where a key must
      // start.
      if (peek() != '"') {
        advance();
        return fail("key must be a string");
      }
      advance();
      ASSIGN_OR_RETURN(auto key, read_string_body());
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      if (peek() != ':') {
        advance();
        return fail("expected `:`");
      }
      advance();
      skip_blanks();
      auto value = read_value(depth + 1);
      if (!value) return value;
      // Members keep the order of the text, repeated names included, so duplicates are for the
      // caller to judge: the reminder memory refuses a repeated field but lets a later task id
      // replace an earlier one.
      node.members.emplace_back(std::move(key), std::move(*value));
      skip_blanks();
      if (at_end()) return fail("EOF while parsing an object");
      char c = peek();
      advance();
      if (c == '}') break;
      if (c != ',') return fail("expected `,` or `}`");
    }
    node.end = at_;
    return node;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Position at_;
};

}  // namespace

// The nodes own copies of their text, so the tree does not depend on the input once this returns.
Result<Node> parse(std::string_view text) {
  return Reader(text).document();
}

std::string with_position(std::string message, Position at) {
  return message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
}

// Scalars are quoted in the message, while arrays and objects are named by kind alone. The
// position is the end of the value found, not its start.
std::string type_error(const Node& found, std::string_view expected) {
  std::string what;
  switch (found.kind) {
    case Node::Kind::Null:
      what = "null";
      break;
    case Node::Kind::Bool:
      what = found.boolean ? "boolean `true`" : "boolean `false`";
      break;
    case Node::Kind::Number:
      what = (found.integer ? "integer `" : "floating point `") + found.text + "`";
      break;
    case Node::Kind::String:
      what = "string \"" + found.text + "\"";
      break;
    case Node::Kind::Array:
      what = "sequence";
      break;
    case Node::Kind::Object:
      what = "map";
      break;
  }
  return with_position("invalid type: " + what + ", expected " + std::string(expected), found.end);
}

}  // namespace quorvel::lib::json
