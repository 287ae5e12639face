// A sweep over rows with a Fenwick tree over the columns the cells use.
#include "files/formats/excel/cell_ranges.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

namespace qarvo {
namespace {

// Past this a reference names no cell any workbook can hold; it also keeps the arithmetic safe.
constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 40;

// Counts, for each point, the ranges holding it. Columns shrink to the distinct point columns.
// Each range adds 1 at its top row and takes it back at bottom+1. Points are visited in row order,
// and a Fenwick tree over column differences gives the number of ranges open over a point's column
// as a prefix sum.
std::vector<int> countContaining(const std::vector<CellRange>& ranges,
                                 const std::vector<CellPoint>& points) {
  std::vector<int> counts(points.size(), 0);
  if (ranges.empty() || points.empty()) return counts;
  std::vector<std::int64_t> cols;
  cols.reserve(points.size());
  for (const auto& p : points) cols.push_back(p.col);
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  std::vector<int> tree(cols.size() + 1, 0);
  auto add = [&](std::size_t i, int v) {
    // The tree is 1-based, hence ++i; i & (~i + 1) is the lowest set bit of i.
    for (++i; i < tree.size(); i += i & (~i + 1)) tree[i] += v;
  };
  auto prefix = [&](std::size_t i) {
    int s = 0;
    for (++i; i > 0; i -= i & (~i + 1)) s += tree[i];
    return s;
  };
  struct Event {
    std::int64_t row;
    std::size_t from, to;  // compressed columns, to exclusive
    int delta;
  };
  std::vector<Event> events;
  for (const auto& r : ranges) {
    if (r.top > r.bottom || r.left > r.right) continue;
    // With point columns {2,5,9}, a range from column 3 to 9 covers compressed indices [1,3). A
    // range that holds no point column gives from >= to and is skipped.
    std::size_t from = std::lower_bound(cols.begin(), cols.end(), r.left) - cols.begin();
    std::size_t to = std::upper_bound(cols.begin(), cols.end(), r.right) - cols.begin();
    if (from >= to) continue;
    events.push_back({r.top, from, to, 1});
    events.push_back({r.bottom + 1, from, to, -1});
  }
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return a.row < b.row; });
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return points[a].row < points[b].row; });
  std::size_t next = 0;
  for (std::size_t k : order) {
    // Events at a point's own row apply first: a range ending at row 4 closes at 5, so it still
    // counts at row 4.
    for (; next < events.size() && events[next].row <= points[k].row; ++next) {
      add(events[next].from, events[next].delta);
      // A range is added at its first column and taken back past its last; when it reaches the
      // last column, nothing needs taking back.
      if (events[next].to < cols.size()) add(events[next].to, -events[next].delta);
    }
    std::size_t c = std::lower_bound(cols.begin(), cols.end(), points[k].col) - cols.begin();
    counts[k] = prefix(c);
  }
  return counts;
}

}  // namespace

// Letters are read as bijective base 26, uppercase only: "AB" is 1*26+2 = 28. The bound is checked
// after each letter and digit, so the number cannot overflow.
bool parseCellRef(std::string_view ref, std::int64_t& row, std::int64_t& col) {
  std::size_t i = 0;
  col = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
    col = col * 26 + (ref[i] - 'A' + 1);
    if (col > kMaxCoordinate) return false;
  }
  if (i < ref.size() && ref[i] == '$') ++i;
  row = 0;
  std::size_t digits = i;
  for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) {
    row = row * 10 + (ref[i] - '0');
    if (row > kMaxCoordinate) return false;
  }
  // At least one letter and one digit are needed, nothing may trail, and row 0 is refused: "A0"
  // fails.
  return col > 0 && i > digits && i == ref.size() && row > 0;
}

bool parseRange(std::string_view ref, CellRange& r) {
  auto colon = ref.find(':');
  if (colon == std::string_view::npos) {
    if (!parseCellRef(ref, r.top, r.left)) return false;
    r.bottom = r.top;
    r.right = r.left;
    return true;
  }
  // The two corners are not reordered; a reversed range parses, but countContaining skips it.
  return parseCellRef(ref.substr(0, colon), r.top, r.left) &&
         parseCellRef(ref.substr(colon + 1), r.bottom, r.right);
}

std::vector<bool> inAnyRange(const std::vector<CellRange>& ranges,
                             const std::vector<CellPoint>& points) {
  auto counts = countContaining(ranges, points);
  std::vector<bool> out(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = counts[i] > 0;
  return out;
}

std::vector<bool> coveredByMerge(const std::vector<CellRange>& merged,
                                 const std::vector<CellPoint>& points) {
  auto counts = countContaining(merged, points);
  // The ranges starting at each cell hold it without covering it.
  std::map<std::pair<std::int64_t, std::int64_t>, int> starts;
  for (const auto& r : merged) {
    if (r.top <= r.bottom && r.left <= r.right) ++starts[{r.top, r.left}];
  }
  std::vector<bool> out(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    int startingHere = 0;
    if (counts[i] > 0) {
      auto it = starts.find({points[i].row, points[i].col});
      if (it != starts.end()) startingHere = it->second;
    }
    out[i] = counts[i] > startingHere;
  }
  return out;
}

}  // namespace qarvo
