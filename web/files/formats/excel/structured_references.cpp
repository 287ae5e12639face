// The formula tokenizer behind column renames. Outside brackets it knows only what can hide a
// bracket: string literals ("" inside is one quote) and quoted sheet names ('' inside is one
// quote). A bracket that follows a name is a table's reference; one that follows nothing a name
// can end with is the formula's own table's, unless its content is a number (a link to another
// workbook, [1]Sheet!A1). Inside a reference, ' escapes the character after it.
#include "files/formats/excel/structured_references.h"

#include <vector>

namespace qarvo {
namespace {

bool nameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.' || c == '\\';
}

// The end of the bracket group opening at `open` (the index of its ']'), or npos.
std::size_t groupEnd(std::string_view f, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < f.size(); ++i) {
    if (f[i] == '\'') {
      ++i;
    } else if (f[i] == '[') {
      ++depth;
    } else if (f[i] == ']' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// Characters after which a simple reference (T[Col], T[@Col]) must be written in brackets.
bool needsBrackets(std::string_view name) {
  for (char c : name) {
    if (!nameChar(c) || c == '.' || c == '\\') return true;
  }
  return name.empty();
}

class Renamer {
 public:
  explicit Renamer(const std::map<std::string, std::string>& columns) : columns_(columns) {}

  // The new content of one reference's brackets (without the outer pair).
  std::string body(std::string_view b) {
    std::size_t i = 0;
    std::string out;
    if (!b.empty() && b[0] == '@') {
      out += '@';
      i = 1;
    }
    if (i < b.size() && b[i] == '[') {
      out += items(b.substr(i));
      return out;
    }
    // The simple form: one column name or one special item.
    std::string_view name = b.substr(i);
    if (!name.empty() && name[0] == '#') return std::string(b);
    const std::string* to = renamed(unescape(name));
    if (!to) return std::string(b);
    changed = true;
    bool bracketed = needsBrackets(*to);
    if (bracketed) out += '[';
    out += escapeColumnName(*to);
    if (bracketed) out += ']';
    return out;
  }

  bool changed = false;

 private:
  // A list of bracketed items with separators (",", ":", spaces) between them.
  std::string items(std::string_view b) {
    std::string out;
    for (std::size_t i = 0; i < b.size();) {
      if (b[i] != '[') {
        out += b[i++];
        continue;
      }
      std::size_t end = groupEnd(b, i);
      if (end == std::string_view::npos) return out + std::string(b.substr(i));
      std::string_view item = b.substr(i + 1, end - i - 1);
      const std::string* to = item.empty() || item[0] == '#' ? nullptr : renamed(unescape(item));
      if (to) {
        changed = true;
        out += '[';
        out += escapeColumnName(*to);
        out += ']';
      } else {
        out += b.substr(i, end - i + 1);
      }
      i = end + 1;
    }
    return out;
  }

  const std::string* renamed(const std::string& name) {
    auto it = columns_.find(foldCase(name));
    return it == columns_.end() ? nullptr : &it->second;
  }

  const std::map<std::string, std::string>& columns_;
};

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string foldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string escapeColumnName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\'' || c == '[' || c == ']' || c == '#') out += '\'';
    out += c;
  }
  return out;
}

std::optional<std::string> renameColumns(std::string_view formula, const ColumnRenames& renames,
                                         std::string_view ownTable) {
  std::string out;
  bool changed = false;
  std::size_t nameStart = std::string_view::npos;  // where the name just before i began
  for (std::size_t i = 0; i < formula.size();) {
    char c = formula[i];
    if (c == '"' || c == '\'') {
      // A string literal or a quoted sheet name, to its closing quote (a doubled one is inside).
      std::size_t j = i + 1;
      while (j < formula.size()) {
        if (formula[j] == c) {
          if (j + 1 < formula.size() && formula[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      std::size_t end = j < formula.size() ? j + 1 : j;
      out += formula.substr(i, end - i);
      i = end;
      nameStart = std::string_view::npos;
      continue;
    }
    if (nameChar(c)) {
      if (nameStart == std::string_view::npos) nameStart = i;
      out += c;
      ++i;
      continue;
    }
    if (c == '[') {
      std::size_t end = groupEnd(formula, i);
      if (end == std::string_view::npos) {
        out += formula.substr(i);
        break;
      }
      std::string_view inner = formula.substr(i + 1, end - i - 1);
      std::string_view table =
          nameStart == std::string_view::npos ? ownTable : formula.substr(nameStart, i - nameStart);
      auto columns = allDigits(inner) ? renames.end() : renames.find(foldCase(table));
      if (columns != renames.end()) {
        Renamer renamer(columns->second);
        std::string body = renamer.body(inner);
        changed = changed || renamer.changed;
        out += '[';
        out += body;
        out += ']';
      } else {
        out += formula.substr(i, end - i + 1);
      }
      i = end + 1;
      nameStart = std::string_view::npos;
      continue;
    }
    out += c;
    ++i;
    nameStart = std::string_view::npos;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace qarvo
