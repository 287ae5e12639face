// One worksheet: its text cells converted, except cells covered by a merged range (their text
// lives in the range's first cell), formulas, and cells linked to an outside target.
#include <cstdlib>

#include "engine/engine.h"
#include "files/ooxml_names.h"
#include "files/workbook.h"
#include "files/xml_walk.h"

namespace qarvo {
namespace {

// Bounds are inclusive, with rows and columns counted from 1.
struct CellRange {
  long top = 0, left = 0, bottom = 0, right = 0;
  bool contains(long row, long col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
};

// "B3" to row 3, column 2; answers false for anything else.
bool parseCellRef(std::string_view ref, long& row, long& col) {
  // Only capital letters and digits are read, with an optional "$" before each part. For example,
  // "$AB$12" gives column 1 * 26 + 2 = 28 and row 12; anything left over, or a zero row or column,
  // fails.
  std::size_t i = 0;
  col = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
  if (i < ref.size() && ref[i] == '$') ++i;
  row = 0;
  std::size_t digits = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) row = row * 10 + (ref[i] - '0');
  return col > 0 && i > digits && i == ref.size() && row > 0;
}

// A single reference becomes a one-cell range; "A1:C3" gives rows 1 to 3 and columns 1 to 3.
bool parseRange(std::string_view ref, CellRange& r) {
  auto colon = ref.find(':');
  if (colon == std::string_view::npos) {
    if (!parseCellRef(ref, r.top, r.left)) return false;
    r.bottom = r.top;
    r.right = r.left;
    return true;
  }
  return parseCellRef(ref.substr(0, colon), r.top, r.left) &&
         parseCellRef(ref.substr(colon + 1), r.bottom, r.right);
}

struct Cell {
  pugi::xml_node node, value, inlineText;
  long row, col;
  bool formula = false;
};

struct SheetCells {
  std::vector<Cell> cells;
  std::vector<CellRange> covered;  // merged ranges: all but their first cell
  std::vector<CellRange> linkedOut;
  // Array formulas and data tables: their other cells hold results without a formula of their own.
  std::vector<CellRange> formulaResults;
};

// Walks the sheet once, tracking element depth. depthInCell holds the depth of the open cell
// element, so only its direct children count as its value, inline string or formula, and a cell
// element nested inside a cell starts no new cell.
SheetCells collect(XmlPart& sheet, const std::vector<Relationship>& relationships) {
  SheetCells out;
  long row = 0, col = 0;
  int depthInCell = -1;
  int depth = 0;
  walkElements(
      sheet.doc,
      [&](pugi::xml_node e, std::string_view ns, std::string_view local) {
        // The depth is raised before the namespace check, so the end handler's unconditional
        // decrement stays balanced for elements of other namespaces.
        ++depth;
        if (ns != SPREADSHEETML_NS) return;
        if (local == "row") {
          long r = std::atol(e.attribute("r").value());
          // A row without a usable r attribute follows the previous row.
          row = r > 0 ? r : row + 1;
          col = 0;
        } else if (local == "c" && depthInCell < 0) {
          long r = 0, c = 0;
          if (parseCellRef(e.attribute("r").value(), r, c)) {
            col = c;
          } else {
            r = row;
            col = col + 1;
          }
          out.cells.push_back({e, {}, {}, r, col});
          depthInCell = depth;
        } else if (depthInCell >= 0 && depth == depthInCell + 1) {
          Cell& cell = out.cells.back();
          if (local == "v") cell.value = e;
          if (local == "is") cell.inlineText = e;
          if (local == "f") {
            cell.formula = true;
            std::string_view kind = e.attribute("t").value();
            CellRange r;
            // Only array and data table formulas record the range of result cells they fill.
            if ((kind == "array" || kind == "dataTable") &&
                parseRange(e.attribute("ref").value(), r))
              out.formulaResults.push_back(r);
          }
        } else if (local == "mergeCell") {
          CellRange r;
          if (parseRange(e.attribute("ref").value(), r)) out.covered.push_back(r);
        } else if (local == "hyperlink") {
          std::string id;
          for (auto a : e.attributes()) {
            auto name = std::string_view(a.name());
            if (localName(a) == "id" && name.find(':') != std::string_view::npos) id = a.value();
          }
          bool outside = false;
          for (const auto& rel : relationships) outside = outside || (rel.id == id && rel.external);
          CellRange r;
          if (outside && !id.empty() && parseRange(e.attribute("ref").value(), r)) {
            out.linkedOut.push_back(r);
          }
        }
      },
      [&](pugi::xml_node) {
        // Leaving the cell element ends the cell, so later elements at deeper levels no longer
        // attach to it.
        if (depth == depthInCell) depthInCell = -1;
        --depth;
      });
  return out;
}

// The range's top-left cell is not covered, since it holds the merged text.
bool isCovered(const std::vector<CellRange>& merged, long row, long col) {
  for (const auto& r : merged) {
    if (r.contains(row, col) && !(row == r.top && col == r.left)) return true;
  }
  return false;
}

bool isIn(const std::vector<CellRange>& ranges, long row, long col) {
  for (const auto& r : ranges) {
    if (r.contains(row, col)) return true;
  }
  return false;
}

}  // namespace

bool convertWorksheet(XmlPart& sheet, const std::vector<Relationship>& relationships,
                      SharedStrings* strings, WorkbookStyles* styles, std::string_view id,
                      std::string_view family) {
  SheetCells found = collect(sheet, relationships);
  bool changed = false;
  // A cell with no s attribute reads as format 0. The cell is rewritten only when the style sheet
  // answers with a different format.
  auto giveFont = [&](pugi::xml_node c) {
    if (!styles) return;
    int format = std::atoi(c.attribute("s").value());
    int next = styles->textCellFormat(format, family);
    if (next != format) {
      setPlainAttribute(c, "s", std::to_string(next));
      changed = true;
    }
  };
  for (const Cell& cell : found.cells) {
    std::string_view type = cell.node.attribute("t").value();
    bool leftAlone = cell.formula || isIn(found.formulaResults, cell.row, cell.col) ||
                     isCovered(found.covered, cell.row, cell.col) ||
                     isIn(found.linkedOut, cell.row, cell.col);
    if (type == "s" && cell.value && strings) {
      char* end = nullptr;
      std::string text = cell.value.text().get();
      long item = std::strtol(text.c_str(), &end, 10);
      // The value must be a whole decimal number naming an existing item; otherwise the cell is
      // skipped untouched.
      if (text.empty() || *end != '\0' || !strings->valid(static_cast<int>(item))) continue;
      bool rich = false;
      // Cells that are left alone still pass through the table, because their item may also be
      // shown by converted cells and must keep the source text; either call may answer a different
      // item.
      int shown = leftAlone ? strings->forUnconvertedCell(static_cast<int>(item))
                            : strings->forConvertedCell(static_cast<int>(item), rich);
      if (shown != item) {
        cell.value.text().set(std::to_string(shown).c_str());
        changed = true;
      }
      // Rich items carry fonts in their own runs, so only plain text cells get a cell format with
      // the output font.
      if (!leftAlone && !rich) giveFont(cell.node);
    } else if (type == "inlineStr" && cell.inlineText && !leftAlone) {
      // Inline strings belong to the cell alone, so they are converted in place and the sheet
      // always changes.
      bool rich = convertStringItem(cell.inlineText, id, family);
      changed = true;
      if (!rich) giveFont(cell.node);
    } else if (type == "str" && cell.value && !leftAlone) {
      // A text kept as the cell's own value (a formula's text result is left alone above). No
      // space attribute here: the value element takes none.
      std::string shown = decodeCellText(textContent(cell.value));
      setTextContent(cell.value, encodeCellText(convertTextUtf8(shown, id)));
      changed = true;
      giveFont(cell.node);
    }
  }
  return changed;
}

}  // namespace qarvo
