/*
 * Checks that a converted workbook changed only what the text conversion should: cell texts, the
 * fonts and formats that name the output family, shared string items, and the header names of
 * renamed table columns. checkWorkbookTexts first sets the file-wide renamed_ flag from any table
 * part whose column names changed, because same() reads that flag during every later comparison.
 * It then reads the shared string and style parts on both sides. For each sheet, walkSheet places
 * every cell by row and column and marks the cells that must stay as they were, and compareSheet
 * walks the source and output trees in step, passing each cell to compareCell. compareCell records
 * in Strings::used each output item a cell shows, and the final pass over the shared string table
 * uses that record.
 */
#include "workbook_check.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

#include "engine/engine.h"
#include "engine/utf.h"
#include "fuzz_input.h"
#include "package_relations.h"
#include "xml_model.h"

namespace qarvo::fuzz {

namespace {

// Every element lookup below matches only this namespace, so same-named elements in any other
// namespace are never found as children.
constexpr std::string_view kSml = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The namespace of the xml:space attribute that compareText expects on texts needing whitespace
// kept.
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

// Drops a leading UTF-8 byte order mark, then passes the rest through the engine's UTF-8 decoding
// and encoding, so the source and output parts go through the same path before parsing.
std::string partText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return toUtf8(fromUtf8(bytes));
}

// A missing attribute and an empty one both give "", so callers use hasAttribute where the
// difference matters, as for headerRowCount or a cell's s.
std::string attribute(const XmlNode& n, const std::string& name) {
  auto it = n.attributes.find(name);
  return it == n.attributes.end() ? std::string() : it->second;
}

bool hasAttribute(const XmlNode& n, const std::string& name) { return n.attributes.count(name); }

// Looks only at direct children and returns the first spreadsheet-namespace match, or null when
// there is none.
const XmlNode* firstChild(const XmlNode& n, std::string_view local) {
  for (const XmlNode& c : n.children) {
    if (c.is(kSml, local)) return &c;
  }
  return nullptr;
}

// The last match wins, so a cell with repeated v or is children is judged by its final one.
const XmlNode* lastChild(const XmlNode& n, std::string_view local) {
  const XmlNode* last = nullptr;
  for (const XmlNode& c : n.children) {
    if (c.is(kSml, local)) last = &c;
  }
  return last;
}

// Whether the workbook renamed table columns: formulas may then name them anew, and only their
// text may differ.
bool renamed_ = false;

// The elements whose text is a formula: a cell's f, and the formula, formula1 and formula2
// elements found elsewhere in sheet markup.
bool isFormula(const XmlNode& n) {
  return n.ns == kSml &&
         (n.local == "f" || n.local == "formula" || n.local == "formula1" || n.local == "formula2");
}

// Deep equality over kind, namespace, local name, text, attributes and children in order. While
// renamed_ is set, two formula elements of the same name are compared by attributes only, so a
// formula that names a renamed column anew does not count as a change.
bool same(const XmlNode& a, const XmlNode& b) {
  if (renamed_ && isFormula(a) && isFormula(b) && a.local == b.local) {
    return a.attributes == b.attributes;
  }
  if (a.kind != b.kind || a.ns != b.ns || a.local != b.local || a.text != b.text ||
      a.attributes != b.attributes || a.children.size() != b.children.size())
    return false;
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!same(a.children[i], b.children[i])) return false;
  }
  return true;
}

// ---- Cell texts: _xHHHH_ escapes stand for characters XML cannot hold.

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Returns -1 for any other byte, which makes escapeAt reject the whole escape.
  return -1;
}

// The value of an _xHHHH_ escape starting at i: exactly seven bytes with four hex digits of either
// case, else -1. For example "_x000D_" gives 13, and "_x00D_" or a truncated escape gives -1.
int escapeAt(std::string_view s, std::size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  int v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int h = hexDigit(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The text a cell shows; nothing when it escapes half of a UTF-16 pair alone, which the
// conversion carries through as it stands rather than as a character. Escapes are ASCII, so the
// stored bytes are read as they come.
std::optional<std::u32string> shownText(std::string_view stored) {
  std::string out;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Only an underscore can start an escape. Every other byte is copied unchanged.
    int v = stored[i] == '_' ? escapeAt(stored, i) : -1;
    if (v < 0) {
      out += stored[i];
      continue;
    }
    char32_t c = static_cast<char32_t>(v);
    // A high surrogate must be followed at once by a low-surrogate escape. For example
    // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra i += 7 here and
    // the i += 6 below, plus the loop step, skip all 14 bytes.
    if (v >= 0xD800 && v <= 0xDBFF) {
      int low = escapeAt(stored, i + 7);
      // escapeAt gives -1 when no escape follows, which falls below 0xDC00 and so also yields
      // nothing.
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      c = static_cast<char32_t>(0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00));
      i += 7;
    } else if (v >= 0xDC00 && v <= 0xDFFF) {
      return std::nullopt;
    }
    out += toUtf8(std::u32string(1, c));
    // Together with the loop's increment, this moves past the seven-byte escape.
    i += 6;
  }
  // Plain bytes and decoded escapes are gathered as UTF-8 and decoded in one pass at the end.
  return fromUtf8(out);
}

// True for text that starts or ends with a space, tab, CR or LF, or that holds any LF. For example
// " a" and "a\nb" need it, "a b" does not, and "" never does.
bool needsPreserve(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !s.empty() && (space(s.front()) || space(s.back()) || s.find('\n') != s.npos);
}

struct Styles;

// Carries what a comparison needs: id is the engine id given to the conversion, family is the
// output font family, and where is the part name, extended with the shared string indices, that
// prefixes every failure message.
struct Context {
  std::string id, family, where;
  const Styles* styles = nullptr;  // when both style parts read
};

// Marked noreturn, so code after a failed check never runs and need not guard against the failed
// condition.
[[noreturn]] void differs(const Context& x, const std::string& what) {
  broken(x.where + ": " + what);
}

// A converted text element: its attributes, with xml:space kept where the new text needs it;
// its content the conversion of the source's shown text (unknown: not compared).
void compareText(const XmlNode& s, const XmlNode& o, const std::optional<std::u32string>& expected,
                 const Context& x) {
  // The output's own stored text decides xml:space. Any other source attributes must stay exactly,
  // and xml:space is only forced to preserve, never removed.
  std::string stored = o.allText();
  auto attributes = s.attributes;
  if (needsPreserve(stored)) attributes[attributeName(kXmlNs, "space")] = "preserve";
  if (o.ns != s.ns || o.local != s.local || o.attributes != attributes)
    differs(x, "a converted cell text's element or attributes are wrong: " + shown(stored));
  // The converted element may hold at most one child, and only character data.
  if (o.children.size() > 1 ||
      (o.children.size() == 1 && o.children[0].kind != XmlNode::Kind::Text))
    differs(x, "a converted cell text holds markup");
  // When the source text has a lone surrogate escape there is nothing to compare it with, so only
  // the markup above is checked.
  if (!expected) return;
  // An output text with a lone surrogate escape gives nullopt here and so fails against a known
  // expectation.
  auto out = shownText(stored);
  if (!out || *out != *expected) {
    differs(x, "a cell text is not the engine's conversion of its source: " + shown(s.allText()) +
                   " gave " + shown(stored) + ", expected " + shown(toUtf8(*expected)));
  }
}

// A bare rFont whose only attribute is val set to the family.
XmlNode newFont(const std::string& family) {
  XmlNode f;
  f.ns = kSml;
  f.local = "rFont";
  f.attributes["val"] = family;
  return f;
}

// A rich run's properties: their first font names the family (or one that does comes first),
// scheme elements are gone; adjacent texts left beside a cut read as one.
XmlNode expectedProperties(const XmlNode& p, const std::string& family) {
  // Keeps p's name and attributes and rebuilds its children. For example [b, scheme, sz] becomes
  // [rFont(family), b, sz], and [sz, rFont(x), rFont(y)] becomes [sz, rFont(family), rFont(y)].
  XmlNode out = p;
  out.children.clear();
  bool font = false;
  for (const XmlNode& c : p.children) {
    if (c.is(kSml, "scheme")) continue;
    XmlNode copy = c;
    // Only the first rFont is renamed. Any later one stays as it was.
    if (!font && c.is(kSml, "rFont")) {
      font = true;
      copy.attributes["val"] = family;
    }
    // Dropping a scheme can leave two text nodes side by side, and they are merged here so that
    // same() compares them as the output's single text node.
    if (copy.kind == XmlNode::Kind::Text && !out.children.empty() &&
        out.children.back().kind == XmlNode::Kind::Text) {
      out.children.back().text += copy.text;
    } else {
      out.children.push_back(std::move(copy));
    }
  }
  // With no rFont at all, the family font goes in front of the other properties.
  if (!font) out.children.insert(out.children.begin(), newFont(family));
  return out;
}

void compareRun(const XmlNode& s, const XmlNode& o, const std::optional<std::u32string>& text,
                const Context& x) {
  // Only the first rPr and first t are given special treatment. They are matched below by address,
  // so any later rPr or t must be unchanged.
  if (s.attributes != o.attributes) differs(x, "a rich run's attributes changed");
  const XmlNode* props = firstChild(s, "rPr");
  const XmlNode* t = firstChild(s, "t");
  std::size_t from = 0;
  // A run that had no properties must begin with an rPr holding only the family font. from then
  // shifts every source child one place on in the output.
  if (!props) {
    XmlNode made;
    made.ns = kSml;
    made.local = "rPr";
    made.children.push_back(newFont(x.family));
    if (o.children.empty() || !same(o.children[0], made))
      differs(x, "a rich run without properties did not gain them, naming the family, first");
    from = 1;
  }
  // The output run must have exactly the source children, plus the inserted rPr when there was
  // none.
  if (o.children.size() != s.children.size() + from) differs(x, "a rich run's children changed");
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    const XmlNode& sc = s.children[i];
    const XmlNode& oc = o.children[i + from];
    if (&sc == props) {
      if (!same(expectedProperties(sc, x.family), oc))
        differs(x, "a rich run's properties do not name the family as they should");
    } else if (&sc == t) {
      compareText(sc, oc, text, x);
    } else if (!same(sc, oc)) {
      differs(x, "a rich run changed beside its text and properties");
    }
  }
}

// A rich item carries its font in its runs' properties, so compareCell does not expect the cell's
// format to be restyled for it.
bool isRich(const XmlNode& item) { return firstChild(item, "r") != nullptr; }

// A shared string item or inline string converted: its runs' texts together, each run naming
// the family; or, without runs, its first text.
void compareConvertedItem(const XmlNode& s, const XmlNode& o, const Context& x) {
  // The item's own element, attributes and child count must match. Differences inside its children
  // are checked below.
  if (!o.is(s.ns, s.local) || o.attributes != s.attributes ||
      o.children.size() != s.children.size())
    differs(x, "a converted string item changed its markup");
  std::vector<const XmlNode*> runs;
  for (const XmlNode& c : s.children) {
    if (c.is(kSml, "r")) runs.push_back(&c);
  }
  std::vector<std::optional<std::u32string>> converted;
  if (!runs.empty()) {
    std::vector<std::u32string> texts;
    bool known = true;
    for (const XmlNode* r : runs) {
      const XmlNode* t = firstChild(*r, "t");
      // A run without a t counts as empty text in the conversion.
      auto text = t ? shownText(t->allText()) : std::optional(std::u32string());
      // If any run's text has a lone surrogate escape, none of the runs' converted texts are
      // compared. That run still enters the conversion as empty text.
      known = known && text.has_value();
      texts.push_back(text.value_or(std::u32string()));
    }
    std::vector<std::u32string> out;
    // For this engine id the runs' texts are converted in one call. Every other id converts each
    // run on its own.
    if (x.id == "karenkbc") {
      out = convertKarenKbcSegments(texts);
    } else {
      for (const auto& t : texts) out.push_back(*convertText(t, x.id));
    }
    require(out.size() == texts.size(), "one converted text per run");
    for (const auto& t : out) converted.push_back(known ? std::optional(t) : std::nullopt);
  }
  // Without runs, only the first t is compared as converted text. Any later t must be unchanged.
  const XmlNode* plain = runs.empty() ? firstChild(s, "t") : nullptr;
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    const XmlNode& sc = s.children[i];
    const XmlNode& oc = o.children[i];
    if (sc.is(kSml, "r")) {
      // run advances in step with the runs gathered above, so converted[run] belongs to this run.
      compareRun(sc, oc, converted[run++], x);
    } else if (&sc == plain) {
      auto text = shownText(sc.allText());
      compareText(sc, oc, text ? std::optional(*convertText(*text, x.id)) : std::nullopt, x);
    } else if (!same(sc, oc)) {
      differs(x, "a converted string item changed beside its texts");
    }
  }
}

// ---- Where each cell stands, and which cells are left alone.

constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 40;

// Reads an A1-style reference with an optional $ before each part. Columns count in base 26 with A
// as 1, so "AB12" gives col 28, row 12, and "$C$3" gives col 3, row 3. Lowercase letters, a
// missing part, leftover bytes, or a value past 2^40 make it fail.
bool parseRef(std::string_view ref, std::int64_t& row, std::int64_t& col) {
  std::size_t i = 0;
  row = col = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > kMaxCoordinate) return false;
  }
  if (i < ref.size() && ref[i] == '$') ++i;
  std::size_t digits = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
    row = row * 10 + (ref[i] - '0');
    if (row > kMaxCoordinate) return false;
  }
  // Both a column and at least one digit are needed, and nothing may follow the digits.
  return col > 0 && row > 0 && i > digits && i == ref.size();
}

// All four bounds are inclusive, 1-based rows and columns.
struct Range {
  std::int64_t top, left, bottom, right;
  bool holds(std::int64_t r, std::int64_t c) const {
    return top <= r && r <= bottom && left <= c && c <= right;
  }
};

// "B2:C4" gives top 2, left 2, bottom 4, right 3. A single reference such as "B2" gives a one-cell
// range, and either half failing gives nothing.
std::optional<Range> parseRange(std::string_view ref) {
  Range r{};
  auto colon = ref.find(':');
  if (colon == ref.npos) {
    if (!parseRef(ref, r.top, r.left)) return std::nullopt;
    r.bottom = r.top, r.right = r.left;
  } else if (!parseRef(ref.substr(0, colon), r.top, r.left) ||
             !parseRef(ref.substr(colon + 1), r.bottom, r.right)) {
    return std::nullopt;
  }
  return r;
}

// node points into the parsed sheet that was walked, which must outlive the Cell.
struct Cell {
  const XmlNode* node;
  std::int64_t row, col;
};

// merged holds the mergeCell ranges, linked holds the hyperlink ranges whose relationship is
// external, and results holds the ranges that array and dataTable formulas fill.
struct Sheet {
  std::vector<Cell> cells;
  std::vector<Range> merged, linked, results;
};

// Rows count on from the one before unless they say where they are, and so do cells within a
// row; markup inside a cell holds no cells.
void walkSheet(const XmlNode& n, Sheet& sheet, const std::set<std::string>& outside,
               std::int64_t& row, std::int64_t& col, const XmlNode* cell) {
  // row and col are passed by reference, so the count carries across the recursive calls and
  // through the whole sheet.
  for (const XmlNode& c : n.children) {
    if (!c.element()) continue;
    bool sml = c.ns == kSml;
    if (sml && c.local == "row") {
      // A missing, non-numeric or non-positive r reads as 0 and means the next row. For example
      // rows r="3", none and r="7" stand at rows 3, 4 and 7.
      long long r = std::strtoll(attribute(c, "r").c_str(), nullptr, 10);
      row = r > 0 ? r : row + 1;
      col = 0;
    } else if (sml && c.local == "c" && !cell) {
      std::int64_t r = 0, k = 0;
      // A readable r gives the cell both its row and column. Only the column feeds the running
      // count, which the next cell without r continues from.
      if (parseRef(attribute(c, "r"), r, k)) {
        col = k;
      } else {
        r = row;
        col = col + 1;
      }
      sheet.cells.push_back({&c, r, col});
      // The cell's own subtree is walked with cell set, so its f is seen and no nested c counts as
      // a cell. continue skips the general recursion below.
      walkSheet(c, sheet, outside, row, col, &c);
      continue;
    } else if (sml && cell && &n == cell && c.local == "f") {
      std::string kind = attribute(c, "t");
      auto r = parseRange(attribute(c, "ref"));
      // Only array and dataTable formulas with a readable ref mark cells as formula results.
      if ((kind == "array" || kind == "dataTable") && r) sheet.results.push_back(*r);
    } else if (sml && !(cell && &n == cell) && c.local == "mergeCell") {
      if (auto r = parseRange(attribute(c, "ref"))) sheet.merged.push_back(*r);
    } else if (sml && !(cell && &n == cell) && c.local == "hyperlink") {
      auto r = parseRange(attribute(c, "ref"));
      // A hyperlink counts only when its r:id names one of the sheet's external relationships.
      if (r && outside.count(attribute(c, attributeName(kRelNs, "id")))) sheet.linked.push_back(*r);
    }
    walkSheet(c, sheet, outside, row, col, cell);
  }
}

bool inAny(const std::vector<Range>& ranges, const Cell& c) {
  for (const Range& r : ranges) {
    if (r.holds(c.row, c.col)) return true;
  }
  return false;
}

// A merged range's first cell keeps the text; every other cell it holds is covered.
bool covered(const std::vector<Range>& merged, const Cell& c) {
  for (const Range& r : merged) {
    if (r.holds(c.row, c.col) && (r.top != c.row || r.left != c.col)) return true;
  }
  return false;
}

const XmlNode* rootOf(const XmlNode& doc);

// The column names of a table part, in order.
std::vector<std::string> columnNames(const XmlNode& table) {
  std::vector<std::string> out;
  if (const XmlNode* columns = firstChild(table, "tableColumns")) {
    for (const XmlNode& c : columns->children) {
      if (c.is(kSml, "tableColumn")) out.push_back(attribute(c, "name"));
    }
  }
  return out;
}

// The cells of the sheet's tables that keep their text: the header and totals rows of a table
// whose columns keep their names, the header cells of the columns that keep theirs in one whose
// columns are renamed. Each renamed column's header cell goes to `renamedHeaders` with its new
// name; nothing when a table cannot be read here.
std::optional<std::vector<Range>> tableRows(
    const WorkbookParts& w, const std::vector<Relation>& rels,
    std::vector<std::pair<Range, std::string>>& renamedHeaders) {
  std::vector<Range> out;
  for (const Relation& r : rels) {
    // Only internal relationships whose type ends in /table are considered. A target missing from
    // either side is skipped.
    if (r.external || !typeEndsWith(r, "/table")) continue;
    auto part = w.before.find(r.target);
    auto partOut = w.after.find(r.target);
    if (part == w.before.end() || partOut == w.after.end()) continue;
    std::string fault;
    auto doc = readXml(partText(part->second), fault);
    auto docOut = readXml(partText(partOut->second), fault);
    // A table part that does not parse on either side makes the whole sheet unreadable here, and
    // the caller then leaves it unchecked.
    if (!doc || !docOut) return std::nullopt;
    const XmlNode* table = rootOf(*doc);
    const XmlNode* tableOut = rootOf(*docOut);
    if (!table || !table->is(kSml, "table") || !tableOut) continue;
    auto ref = parseRange(attribute(*table, "ref"));
    if (!ref) continue;
    // Without the attributes there is one header row and no totals rows. A value atoi cannot read
    // counts as 0.
    std::int64_t header = 1, totals = 0;
    if (hasAttribute(*table, "headerRowCount"))
      header = std::atoi(attribute(*table, "headerRowCount").c_str());
    if (hasAttribute(*table, "totalsRowCount"))
      totals = std::atoi(attribute(*table, "totalsRowCount").c_str());
    auto names = columnNames(*table), namesOut = columnNames(*tableOut);
    // Any change in the number of columns, gained or lost, fails the check.
    if (names.size() != namesOut.size()) differs({w.id, "", r.target}, "a table lost columns");
    // The per-column path applies only with exactly one header row. For example ref B2:D9 with
    // names a,b,c turned into a,x,c keeps B2 and D2, and sends C2 with "x" to renamedHeaders. Its
    // totals rows are not kept.
    if (names != namesOut && header == 1) {
      for (std::size_t j = 0; j < names.size() && j < namesOut.size(); ++j) {
        Range cell{ref->top, ref->left + static_cast<std::int64_t>(j), ref->top,
                   ref->left + static_cast<std::int64_t>(j)};
        if (names[j] == namesOut[j]) {
          out.push_back(cell);
        } else {
          renamedHeaders.push_back({cell, namesOut[j]});
        }
      }
      continue;
    }
    // Header rows count down from the top and totals rows count up from the bottom. For example
    // A1:C10 with header 1 and totals 2 keeps A1:C1 and A9:C10.
    if (header > 0) out.push_back({ref->top, ref->left, ref->top + header - 1, ref->right});
    if (totals > 0) out.push_back({ref->bottom - totals + 1, ref->left, ref->bottom, ref->right});
  }
  return out;
}

// ---- The shared string table.

struct Strings {
  // The item pointers point into source and output, so those two must stay in place while the
  // items are in use.
  std::optional<XmlNode> source, output;
  std::vector<const XmlNode*> sourceItems, outputItems;
  std::set<std::size_t> used;  // output items a cell shows
};

// The document's first element child, or null when it has none.
const XmlNode* rootOf(const XmlNode& doc) {
  for (const XmlNode& c : doc.children) {
    if (c.element()) return &c;
  }
  return nullptr;
}

std::vector<const XmlNode*> itemsOf(const XmlNode& doc) {
  std::vector<const XmlNode*> out;
  if (const XmlNode* root = rootOf(doc)) {
    for (const XmlNode& c : root->children) {
      if (c.is(kSml, "si")) out.push_back(&c);
    }
  }
  return out;
}

// A shared string index as a reader takes it; -1 for none.
long long indexOf(const std::string& text) {
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' || v < 0 || v > INT_MAX ? -1 : v;
}

// The stored text a converted cell shows: its shared item's, its inline string's or its own.
std::string itemText(const XmlNode& item) {
  std::string out;
  for (const XmlNode& c : item.children) {
    if (c.is(kSml, "t")) out += c.allText();
    if (c.is(kSml, "r")) {
      if (const XmlNode* t = firstChild(c, "t")) out += t->allText();
    }
  }
  return out;
}

// A shared string index that is out of range gives "". When the first test fails, for example with
// no table, an s cell falls through to return its v text itself.
std::string shownCellText(const XmlNode& cell, const Strings* strings) {
  std::string type = attribute(cell, "t");
  const XmlNode* value = lastChild(cell, "v");
  if (type == "s" && value && strings) {
    long long k = indexOf(value->allText());
    if (k >= 0 && k < static_cast<long long>(strings->outputItems.size()))
      return itemText(*strings->outputItems[static_cast<std::size_t>(k)]);
  } else if (type == "inlineStr") {
    if (const XmlNode* is = lastChild(cell, "is")) return itemText(*is);
  } else if (value) {
    return value->allText();
  }
  return {};
}

// ---- The style part: the fonts and cell formats a restyled cell names.

struct Styles {
  // The font lists come from the style sheet's fonts list, and the format lists from its cellXfs
  // list.
  std::optional<XmlNode> source, output;
  std::vector<const XmlNode*> sourceFonts, outputFonts, sourceFormats, outputFormats;
};

// The entries of the style sheet's first list of that name.
std::vector<const XmlNode*> listOf(const XmlNode& doc, std::string_view list,
                                   std::string_view entry) {
  std::vector<const XmlNode*> out;
  const XmlNode* root = rootOf(doc);
  // Only the first such list under the root is used. Without one, the result is empty.
  const XmlNode* found = root ? firstChild(*root, list) : nullptr;
  if (found) {
    for (const XmlNode& c : found->children) {
      if (c.is(kSml, entry)) out.push_back(&c);
    }
  }
  return out;
}

// An element's child elements, without the character data between them.
std::vector<const XmlNode*> elementsOf(const XmlNode& n) {
  std::vector<const XmlNode*> out;
  for (const XmlNode& c : n.children) {
    if (c.element()) out.push_back(&c);
  }
  return out;
}

// Whitespace or other character data between child elements is ignored, but each child element
// must match deeply and in order.
bool sameElements(const XmlNode& a, const XmlNode& b) {
  auto x = elementsOf(a), y = elementsOf(b);
  if (!a.is(b.ns, b.local) || a.attributes != b.attributes || x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!same(*x[i], *y[i])) return false;
  }
  return true;
}

// The source font as a converted cell shows it: its first name the family (or one added), its
// scheme gone, all else as it was.
bool showsFamily(const XmlNode& source, const XmlNode& output, const std::string& family) {
  if (!output.is(kSml, "font") || output.attributes != source.attributes) return false;
  std::vector<const XmlNode*> want, got;
  // The first name element of the source is set aside, and every other element except scheme must
  // reappear in the same order.
  std::optional<std::map<std::string, std::string>> name;
  for (const XmlNode* c : elementsOf(source)) {
    if (c->is(kSml, "scheme")) continue;
    if (!name && c->is(kSml, "name")) {
      name = c->attributes;
      continue;
    }
    want.push_back(c);
  }
  auto expectedName = name.value_or(std::map<std::string, std::string>{});
  // The expected name keeps the source name's attributes, with val set to the family. Without a
  // source name it is val alone.
  expectedName["val"] = family;
  bool named = false;
  for (const XmlNode* c : elementsOf(output)) {
    if (!named && c->is(kSml, "name")) {
      // The output's first name may stand anywhere among its siblings, but must hold exactly those
      // attributes and no child elements.
      if (c->attributes != expectedName || !elementsOf(*c).empty()) return false;
      named = true;
      continue;
    }
    got.push_back(c);
  }
  if (!named || want.size() != got.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (!same(*want[i], *got[i])) return false;
  }
  return true;
}

// A format or font number as a reader takes it, from its leading digits; one the list does not
// hold stands for its first entry.
std::size_t indexWithin(const std::string& text, std::size_t count) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  return v >= 0 && static_cast<unsigned long long>(v) < count ? static_cast<std::size_t>(v) : 0;
}

// A restyled cell names a format that exists, equal to its source format but for the font, and
// that font is the source format's font naming the family.
void checkRestyle(const std::string& sourceFormat, const std::string& outputFormat,
                  const Context& x) {
  const Styles& st = *x.styles;
  // With no source cellXfs entries there is nothing to restyle from, so nothing is checked.
  if (st.sourceFormats.empty()) return;
  long long k = indexOf(outputFormat);
  if (k < 0 || static_cast<std::size_t>(k) >= st.outputFormats.size())
    differs(x,
            "a restyled cell names a format the style part does not hold: " + shown(outputFormat));
  // The source format number is read leniently. The output's number must be exact and in range.
  const XmlNode& from = *st.sourceFormats[indexWithin(sourceFormat, st.sourceFormats.size())];
  const XmlNode& to = *st.outputFormats[static_cast<std::size_t>(k)];
  XmlNode expected = from;
  // The expected format is the source format with the output's fontId and applyFont="1", so any
  // other difference fails.
  expected.attributes["fontId"] = attribute(to, "fontId");
  expected.attributes["applyFont"] = "1";
  if (!sameElements(expected, to))
    differs(x, "a restyled cell's format differs from its source format beyond its font");
  long long f = indexOf(attribute(to, "fontId"));
  if (f < 0 || static_cast<std::size_t>(f) >= st.outputFonts.size())
    differs(x, "a restyled cell's format names a font the style part does not hold");
  const XmlNode& font = *st.outputFonts[static_cast<std::size_t>(f)];
  // With no source fonts, the new font must be a font element holding only a name that names the
  // family.
  if (st.sourceFonts.empty()) {
    XmlNode only;
    only.ns = kSml;
    only.local = "font";
    if (!showsFamily(only, font, x.family))
      differs(x, "a restyled cell's new font is not the family alone");
    return;
  }
  const XmlNode& sourceFont =
      *st.sourceFonts[indexWithin(attribute(from, "fontId"), st.sourceFonts.size())];
  if (!showsFamily(sourceFont, font, x.family))
    differs(x, "a restyled cell's font is not its source font naming the family");
}

// What the conversion appends to a list is unlike every entry before it.
void checkAppendedOnce(const std::vector<const XmlNode*>& source,
                       const std::vector<const XmlNode*>& output, const std::string& what,
                       const Context& x) {
  // Source entries must stay in place unchanged. Each appended entry must differ, ignoring
  // whitespace between elements, from every entry before it. For example, appending a copy of font
  // 0 fails.
  if (output.size() < source.size()) differs(x, "the style part lost " + what);
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (i < source.size()) {
      if (!same(*source[i], *output[i])) differs(x, "a source " + what + " entry changed");
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (sameElements(*output[i], *output[j]))
        differs(x, "the " + what + " entry " + std::to_string(i) + " repeats entry " +
                       std::to_string(j));
    }
  }
}

// One cell, converted unless left alone.
void compareCell(const XmlNode& s, const XmlNode& o, bool leftAlone, Strings* strings,
                 const Context& x) {
  std::string type = attribute(s, "t");
  const XmlNode* value = lastChild(s, "v");
  const XmlNode* inlined = lastChild(s, "is");
  bool restyles = false;
  const XmlNode* special = nullptr;  // the child whose change is checked below
  // Children are matched by position, so their count must not change.
  if (o.children.size() != s.children.size()) differs(x, "a cell's children were added or lost");
  if (type == "s" && value && strings) {
    long long j = indexOf(value->allText());
    // A negative index passes neither branch, and that v is then compared unchanged by the final
    // loop.
    if (j >= static_cast<long long>(strings->sourceItems.size())) {
      // An index past the source's items names nothing, and must name nothing afterwards, when
      // the items the conversion appends stand after the source's.
      special = value;
      // The output child at the same position as the source v, found from its offset in the
      // children array.
      const XmlNode& ov = o.children[static_cast<std::size_t>(value - s.children.data())];
      long long k = indexOf(ov.allText());
      // For example, with 5 source items a v of "9" must still be at or past the output's item
      // count, and stay a single text.
      if (k < static_cast<long long>(strings->outputItems.size()) ||
          ov.attributes != value->attributes || ov.children.size() != 1)
        differs(x, "a cell whose index named no item now names one: " + shown(ov.allText()));
    } else if (j >= 0) {
      special = value;
      const XmlNode& ov = o.children[static_cast<std::size_t>(value - s.children.data())];
      long long k = indexOf(ov.allText());
      if (k < 0 || k >= static_cast<long long>(strings->outputItems.size()))
        differs(x, "a cell shows a shared string the converted table does not hold: " +
                       shown(ov.allText()));
      // An unchanged index must be byte for byte the same element. A new index must be a single
      // text with the same attributes.
      if (k == j ? !same(*value, ov)
                 : ov.attributes != value->attributes || ov.children.size() != 1)
        differs(x, "a cell's shared string index is not written as one");
      const XmlNode& src = *strings->sourceItems[static_cast<std::size_t>(j)];
      const XmlNode& out = *strings->outputItems[static_cast<std::size_t>(k)];
      Context item = x;
      item.where += " (shared string " + std::to_string(j) + " shown as " + std::to_string(k) + ")";
      // A cell left alone may point to another index, but the item it shows there must be
      // identical.
      if (leftAlone) {
        if (!same(src, out))
          differs(item, "a cell that is not converted no longer shows its source text");
      } else {
        compareConvertedItem(src, out, item);
      }
      strings->used.insert(static_cast<std::size_t>(k));
      // Only plain converted items take a new format. Rich ones name the family in their runs.
      restyles = !leftAlone && !isRich(src);
    }
  } else if (type == "inlineStr" && inlined && !leftAlone) {
    special = inlined;
    compareConvertedItem(*inlined, o.children[inlined - s.children.data()], x);
    restyles = !isRich(*inlined);
  } else if (type == "str" && value && !leftAlone) {
    special = value;
    const XmlNode& ov = o.children[value - s.children.data()];
    if (!ov.is(kSml, "v") || ov.attributes != value->attributes || ov.children.size() > 1 ||
        (ov.children.size() == 1 && ov.children[0].kind != XmlNode::Kind::Text))
      differs(x, "a converted cell value changed its markup");
    auto text = shownText(value->allText());
    auto out = shownText(ov.allText());
    // When the source has a lone surrogate escape, the output text is not compared.
    if (text && (!out || *out != *convertText(*text, x.id)))
      differs(x, "a cell's text is not the engine's conversion of its source: " +
                     shown(value->allText()) + " gave " + shown(ov.allText()));
    restyles = true;
  }
  auto attributes = o.attributes;
  // For example source s="2" and output s="9" runs checkRestyle("2", "9"). s is then restored to
  // "2", or removed if the source had none, so the attribute check below ignores the new format.
  if (restyles && hasAttribute(o, "s") && attribute(o, "s") != attribute(s, "s")) {
    if (indexOf(attribute(o, "s")) < 0) differs(x, "a converted cell names no format");
    if (x.styles) checkRestyle(attribute(s, "s"), attribute(o, "s"), x);
    attributes["s"] = attribute(s, "s");
    if (!hasAttribute(s, "s")) attributes.erase("s");
  }
  if (!o.is(s.ns, s.local) || attributes != s.attributes)
    differs(x, "a cell's attributes changed beyond its format");
  for (std::size_t i = 0; i < s.children.size(); ++i) {
    if (&s.children[i] != special && !same(s.children[i], o.children[i]))
      differs(x, "a cell changed beside its text");
  }
}

// Everything outside the cells as it was; each cell as compareCell says.
void compareSheet(const XmlNode& s, const XmlNode& o, const std::map<const XmlNode*, bool>& cells,
                  Strings* strings, const Context& x) {
  // Cells are found by their address in the parsed source that walkSheet recorded, so s must come
  // from that same tree.
  if (auto it = cells.find(&s); it != cells.end()) {
    compareCell(s, o, it->second, strings, x);
    return;
  }
  // While columns are renamed, a formula outside cells may differ in text, and same() allows
  // exactly that.
  if (renamed_ && isFormula(s) && same(s, o)) return;
  if (s.kind != o.kind || s.ns != o.ns || s.local != o.local || s.text != o.text ||
      s.attributes != o.attributes || s.children.size() != o.children.size())
    differs(x, "the sheet changed outside its cells near <" + shown(s.local) + ">");
  for (std::size_t i = 0; i < s.children.size(); ++i)
    compareSheet(s.children[i], o.children[i], cells, strings, x);
}

}  // namespace

void checkWorkbookTexts(const WorkbookParts& w) {
  Strings strings;
  bool haveStrings = false;
  std::string fault;
  // renamed_ is file-wide, so each call clears what an earlier workbook set before any comparison
  // reads it.
  renamed_ = false;
  for (const auto& [name, bytes] : w.before) {
    auto after = w.after.find(name);
    // The scan stops at the first renamed table and skips parts whose bytes did not change.
    if (renamed_ || after == w.after.end() || after->second == bytes) continue;
    auto doc = readXml(partText(bytes), fault);
    auto docOut = readXml(partText(after->second), fault);
    const XmlNode* table = doc ? rootOf(*doc) : nullptr;
    const XmlNode* tableOut = docOut ? rootOf(*docOut) : nullptr;
    renamed_ = table && tableOut && table->is(kSml, "table") &&
               columnNames(*table) != columnNames(*tableOut);
  }
  // A part that serves as two of them is written as the last: it is not the other any more.
  bool stringsAreStyles = !w.strings.empty() && w.strings == w.styles;
  // When one part serves as both strings and styles, or the strings part is missing on either
  // side, nothing in the workbook is checked.
  if (!w.strings.empty() &&
      (stringsAreStyles || !w.before.count(w.strings) || !w.after.count(w.strings)))
    return;
  if (!w.strings.empty()) {
    strings.source = readXml(partText(w.before.at(w.strings)), fault);
    strings.output = readXml(partText(w.after.at(w.strings)), fault, 1 << 30);
    // Nested too deep to be read here: what the cells show cannot be worked out.
    if (!strings.source) return;
    // Once the source reads, the converted table must read too.
    require(strings.output.has_value(), "the converted shared strings do not read: " + fault);
    strings.sourceItems = itemsOf(*strings.source);
    strings.outputItems = itemsOf(*strings.output);
    haveStrings = true;
  }
  Styles styles;
  bool haveStyles = false;
  // The styles are read only when they are their own part present on both sides. If their source
  // does not read, no restyle is checked.
  if (!w.styles.empty() && w.styles != w.strings && w.before.count(w.styles) &&
      w.after.count(w.styles)) {
    styles.source = readXml(partText(w.before.at(w.styles)), fault);
    styles.output = readXml(partText(w.after.at(w.styles)), fault, 1 << 30);
    if (styles.source) {
      require(styles.output.has_value(), "the converted style part does not read: " + fault);
      styles.sourceFonts = listOf(*styles.source, "fonts", "font");
      styles.outputFonts = listOf(*styles.output, "fonts", "font");
      styles.sourceFormats = listOf(*styles.source, "cellXfs", "xf");
      styles.outputFormats = listOf(*styles.output, "cellXfs", "xf");
      haveStyles = true;
      // Appended fonts and formats are checked once per workbook, before any sheet.
      Context x{w.id, std::string(outputFontFor(w.id)), w.styles};
      checkAppendedOnce(styles.sourceFonts, styles.outputFonts, "font", x);
      checkAppendedOnce(styles.sourceFormats, styles.outputFormats, "format", x);
    }
  }
  // Without every sheet read here, an item may be shown by a cell not looked at.
  bool everySheet = true;
  std::set<std::string> seen;
  for (const std::string& name : w.sheets) {
    // A sheet listed twice is compared only once.
    if (!seen.insert(name).second) continue;
    // A sheet that is also the strings or styles part is not compared, and it marks the sheets as
    // not all checked.
    if (name == w.strings || name == w.styles) {
      everySheet = false;
      continue;
    }
    auto sheetRels = relationsOf(w.before, name);
    auto s = readXml(partText(w.before.at(name)), fault);
    std::vector<std::pair<Range, std::string>> renamedHeaders;
    auto tables = sheetRels ? tableRows(w, *sheetRels, renamedHeaders) : std::nullopt;
    // An unreadable sheet, relationship list or table part leaves that sheet unchecked.
    if (!sheetRels || !s || !tables) {
      everySheet = false;
      continue;
    }
    auto o = readXml(partText(w.after.at(name)), fault, 1 << 30);
    require(o.has_value(), name + ": a converted sheet does not read: " + fault);
    std::set<std::string> outside;
    for (const Relation& r : *sheetRels) {
      // Only the ids of external relationships count for hyperlinks.
      if (r.external) outside.insert(r.id);
    }
    Sheet sheet;
    std::int64_t row = 0, col = 0;
    walkSheet(*s, sheet, outside, row, col, nullptr);
    std::map<const XmlNode*, bool> leftAlone;
    for (const Cell& c : sheet.cells) {
      // A cell is left alone when it has a formula, lies in a formula result range, is covered by
      // a merge, is linked outside, or lies in a kept table row.
      leftAlone[c.node] = firstChild(*c.node, "f") || inAny(sheet.results, c) ||
                          covered(sheet.merged, c) || inAny(sheet.linked, c) || inAny(*tables, c);
    }
    Context x{w.id, std::string(outputFontFor(w.id)), name, haveStyles ? &styles : nullptr};
    compareSheet(*s, *o, leftAlone, haveStrings ? &strings : nullptr, x);
    // A renamed column is named by its header cell's converted text.
    Sheet sheetOut;
    // The counters restart so the output is placed by the same rules as the source.
    row = col = 0;
    walkSheet(*o, sheetOut, outside, row, col, nullptr);
    for (const auto& [range, newName] : renamedHeaders) {
      for (const Cell& c : sheetOut.cells) {
        // Every output cell inside a renamed header's range must show the new column name.
        if (!range.holds(c.row, c.col)) continue;
        if (shownCellText(*c.node, haveStrings ? &strings : nullptr) != newName)
          differs(x, "a renamed column is not named by its header cell: " + shown(newName));
      }
    }
  }
  if (!haveStrings) return;
  Context x{w.id, std::string(outputFontFor(w.id)), w.strings};
  const XmlNode* root = rootOf(*strings.source);
  const XmlNode* rootOut = rootOf(*strings.output);
  require(root && rootOut, "a shared string table lost its root");
  // A table the conversion leaves alone is copied as it was, its count of items included.
  bool rewritten = w.before.at(w.strings) != w.after.at(w.strings);
  auto attributes = root->attributes;
  // Only an existing uniqueCount must equal the new item count. Every other root attribute, count
  // included, must be unchanged.
  if (rewritten && attributes.count("uniqueCount"))
    attributes["uniqueCount"] = std::to_string(strings.outputItems.size());
  if (!rootOut->is(root->ns, root->local) || rootOut->attributes != attributes)
    differs(x, "the table's root changed beyond its count of items");
  std::vector<const XmlNode*> rest, restOut;
  for (const XmlNode& c : root->children) {
    // The children other than si must stay as they were, in order.
    if (!c.is(kSml, "si")) rest.push_back(&c);
  }
  for (const XmlNode& c : rootOut->children) {
    if (!c.is(kSml, "si")) restOut.push_back(&c);
  }
  bool kept = rest.size() == restOut.size();
  for (std::size_t i = 0; kept && i < rest.size(); ++i) kept = same(*rest[i], *restOut[i]);
  if (!kept) differs(x, "the table changed beside its items");
  std::size_t n = strings.sourceItems.size();
  if (strings.outputItems.size() < n) differs(x, "shared string items were lost");
  for (std::size_t k = 0; k < strings.outputItems.size(); ++k) {
    if (k >= n) {
      // Appended items and changed source items are judged only when every sheet was compared,
      // since otherwise an unchecked cell might show them. For example, item k past the source
      // count must appear in used.
      if (everySheet && !strings.used.count(k))
        differs(x, "an item was added that no cell shows: " + std::to_string(k));
    } else if (everySheet && !strings.used.count(k) &&
               !same(*strings.sourceItems[k], *strings.outputItems[k])) {
      differs(x, "an item that no converted cell shows changed: " + std::to_string(k));
    }
  }
}

}  // namespace qarvo::fuzz
