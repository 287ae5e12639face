// Cell references and ranges of a worksheet, and which ranges hold which cells, answered for all
// cells at once so that the time stays n log n however many cells and ranges a sheet has.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qarvo {

struct CellRange {
  std::int64_t top = 0, left = 0, bottom = 0, right = 0;
};

struct CellPoint {
  std::int64_t row = 0, col = 0;
};

// "B3" to row 3, column 2 ('$' marks allowed); answers false for anything else.
bool parseCellRef(std::string_view ref, std::int64_t& row, std::int64_t& col);
// "A1:C4" or a single cell.
bool parseRange(std::string_view ref, CellRange& r);

// For each point, whether some range holds it.
std::vector<bool> inAnyRange(const std::vector<CellRange>& ranges,
                             const std::vector<CellPoint>& points);
// For each point, whether some merged range covers it: holds it without starting at it (the
// range's first cell keeps the merged cell's text).
std::vector<bool> coveredByMerge(const std::vector<CellRange>& merged,
                                 const std::vector<CellPoint>& points);

}  // namespace qarvo
