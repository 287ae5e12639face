// compileRules, applyRules and matchesAnywhere: each row is one global replacement over the
// output of the rows before it. Speed comes from skipping rows whose needed characters are absent
// and from running proven-equivalent substitution runs as one table pass; every shortcut gives the
// same text as running the rows one by one.
#include "engine/rules.h"

#include <algorithm>
#include <cstring>

#include "engine/compiled_rule.h"
#include "engine/matcher.h"
#include "engine/pattern_parser.h"

namespace qarvo {
namespace {

// Below this length a presence table costs more than the scans it saves.
constexpr size_t kPresenceMinLength = 64;
// Lookup tables of substitution runs stay below this many entries.
constexpr char32_t kRunSpanLimit = 0x11000;
// Packed run tables stay below this many entries (16 bytes each).
constexpr size_t kPackedSpanLimit = 4096;
// Scratch text kept for the next call stays below this many characters.
constexpr size_t kScratchKeepLimit = size_t{1} << 22;

Result<std::shared_ptr<CompiledRuleData>> compileRow(const Rule& rule, std::string where) {
  auto d = std::make_shared<CompiledRuleData>();
  d->where = std::move(where);
  auto parsed = parsePattern(rule.from);
  if (!parsed) return std::move(parsed).failure();
  auto program = compileProgram(*parsed);
  if (!program) return std::move(program).failure();
  d->program = std::move(*program);
  auto to = parseReplacement(rule.to, d->program);
  if (!to) return std::move(to).failure();
  d->to = std::move(*to);
  for (const std::u32string& chars : d->program.required) {
    d->required.push_back(presenceNeedOf(chars));
  }
  return d;
}

bool isSubstitution(const CompiledRuleData& d) {
  return d.program.isCharSubstitution && d.to.literalOnly;
}

bool holdsAny(std::u32string_view text, std::u32string_view chars) {
  for (char32_t c : text) {
    if (chars.find(c) != std::u32string_view::npos) return true;
  }
  return false;
}

void packRun(SubstitutionRun& run) {
  const size_t span = run.slot.size();
  if (span > kPackedSpanLimit) return;
  for (const std::u32string& v : run.values) {
    if (v.size() > 4) return;
  }
  run.packed = true;
  run.packedValue.assign(span + 1, {});
  run.packedLength.assign(span + 1, 1);
  for (size_t k = 0; k < span; ++k) {
    auto& out = run.packedValue[k];
    if (run.slot[k] < 0) {
      out[0] = run.lo + static_cast<char32_t>(k);
      continue;
    }
    const std::u32string& v = run.values[static_cast<size_t>(run.slot[k])];
    std::copy(v.begin(), v.end(), out.begin());
    run.packedLength[k] = static_cast<uint8_t>(v.size());
  }
}

// Groups rows [begin, end) of substitutions into runs; each run ends before the first row that
// matches a character some earlier replacement of the run produces.
void buildRuns(std::vector<std::shared_ptr<CompiledRuleData>>& rows) {
  size_t i = 0;
  while (i < rows.size()) {
    if (!isSubstitution(*rows[i])) {
      ++i;
      continue;
    }
    std::u32string produced, domain;
    size_t j = i;
    char32_t lo = rows[i]->program.substitutionChars.front(), hi = lo;
    for (; j < rows.size() && isSubstitution(*rows[j]); ++j) {
      const std::u32string& chars = rows[j]->program.substitutionChars;
      if (holdsAny(produced, chars)) break;
      const char32_t nlo = std::min(lo, chars.front()), nhi = std::max(hi, chars.back());
      if (nhi - nlo >= kRunSpanLimit) break;
      lo = nlo;
      hi = nhi;
      produced += rows[j]->to.text;
      domain += chars;
    }
    if (j == i) {
      ++i;
      continue;
    }
    auto run = std::make_shared<SubstitutionRun>();
    run->lo = lo;
    run->slot.assign(hi - lo + 1, -1);
    for (size_t k = i; k < j; ++k) {
      run->members.push_back(rows[k].get());
      const int32_t value = static_cast<int32_t>(run->values.size());
      run->values.push_back(rows[k]->to.text);
      for (char32_t c : rows[k]->program.substitutionChars) {
        int32_t& s = run->slot[c - lo];
        if (s < 0) s = value;  // the first row naming a character wins
      }
    }
    run->need = presenceNeedOf(domain);
    CharSet domainSet;
    for (const char32_t c : domain) addRange(domainSet, c, c);
    run->scan = compileScanSet(domainSet);
    if (run->scan.count == 0) packRun(*run);
    rows[i]->run = std::move(run);
    i = j;
  }
}

bool runApplies(const CompiledRules& rules, size_t i, const SubstitutionRun& run) {
  if (i + run.members.size() > rules.size()) return false;
  for (size_t k = 0; k < run.members.size(); ++k) {
    if (rules[i + k].data.get() != run.members[k]) return false;
  }
  return true;
}

struct Work {
  MatchScratch scratch;
  std::u32string out;
  Presence presence;
  bool counting = false;
  std::vector<uint32_t> hits;  // per packed-run entry, how often it was applied
  std::u32string piece;        // one expansion, before it is written over its match
};

// A packed run over in[from, n), written into w.out behind a copy of in[0, from).
template <bool counting>
void applyPackedRun(const SubstitutionRun& run, const std::u32string& in, size_t from, Work& w) {
  const size_t n = in.size();
  const char32_t* t = in.data();
  const uint32_t span = static_cast<uint32_t>(run.slot.size());
  const std::array<char32_t, 4>* value = run.packedValue.data();
  const uint8_t* length = run.packedLength.data();
  auto entry = [&](char32_t c) {
    const uint32_t off = static_cast<uint32_t>(c - run.lo);
    return off < span ? off : span;
  };
  size_t total = from;
  for (size_t k = from; k < n; ++k) total += length[entry(t[k])];
  std::u32string& out = w.out;
  out.resize(total + 3);  // each step writes four characters; only growth is filled
  std::memcpy(out.data(), t, from * sizeof(char32_t));
  char32_t* o = out.data() + from;
  uint32_t* hits = nullptr;
  if constexpr (counting) {
    w.hits.assign(span + 1, 0);
    hits = w.hits.data();
  }
  for (size_t k = from; k < n; ++k) {
    const char32_t c = t[k];
    const uint32_t e = entry(c);
    std::array<char32_t, 4> v = value[e];
    v[0] |= e == span ? c : 0;
    std::memcpy(o, v.data(), sizeof v);
    o += length[e];
    if constexpr (counting) ++hits[e];
  }
  out.resize(total);
  if constexpr (counting) {
    for (uint32_t e = 0; e < span; ++e) {
      if (hits[e] == 0 || run.slot[e] < 0) continue;
      w.presence.count[presenceBucket(run.lo + e)] -= hits[e];
      for (const char32_t c : run.values[static_cast<size_t>(run.slot[e])]) {
        w.presence.count[presenceBucket(c)] += hits[e];
      }
    }
  }
}

// One table pass; false when no character was replaced (the text is then untouched). The output
// is measured first so that it is written through a plain pointer.
bool applyRun(const SubstitutionRun& run, const std::u32string& in, Work& w) {
  const size_t n = in.size();
  const char32_t* t = in.data();
  const uint32_t span = static_cast<uint32_t>(run.slot.size());
  const int32_t* slot = run.slot.data();
  auto valueAt = [&](size_t k) -> int32_t {
    const uint32_t off = static_cast<uint32_t>(t[k] - run.lo);
    return off < span ? slot[off] : -1;
  };
  size_t i = 0;
  while (i < n && valueAt(i) < 0) ++i;
  if (i == n) return false;
  if (run.packed) {
    if (w.counting) {
      applyPackedRun<true>(run, in, i, w);
    } else {
      applyPackedRun<false>(run, in, i, w);
    }
    return true;
  }
  size_t length = i;
  for (size_t k = i; k < n; ++k) {
    const int32_t v = valueAt(k);
    length += v < 0 ? 1 : run.values[v].size();
  }
  std::u32string& out = w.out;
  out.resize(length);
  char32_t* o = out.data();
  std::copy(t, t + i, o);
  o += i;
  for (; i < n; ++i) {
    const int32_t v = valueAt(i);
    if (v < 0) {
      *o++ = t[i];
      continue;
    }
    const std::u32string& value = run.values[v];
    o = std::copy(value.begin(), value.end(), o);
    if (w.counting) {
      --w.presence.count[presenceBucket(t[i])];
      w.presence.add(value);
    }
  }
  return true;
}

// Copies a stretch of text between matches; most are short, where a loop beats a call.
inline char32_t* copyText(const char32_t* from, const char32_t* to, char32_t* out) {
  const size_t n = static_cast<size_t>(to - from);
  if (n >= 32) {
    std::memcpy(out, from, n * sizeof(char32_t));
    return out + n;
  }
  while (from != to) *out++ = *from++;
  return out;
}

enum class RowResult { unchanged, inPlace, inOut, exhausted };

// Builds the output of one pass from its replacements, given left to right. While every
// replacement is as long as what it replaces, it is written over it in the text itself, which
// costs no copy of the text between replacements; this is exact because later matches start
// behind the rewritten stretch and only a lookbehind reads before its start. From the first
// replacement of another length on, the output goes into w.out through a pointer, and w.out grows
// only when a replacement could overrun it.
class RowWriter {
 public:
  RowWriter(std::u32string& in, Work& w, bool mayRewrite)
      : t_(in.data()), n_(in.size()), w_(w), mayRewrite_(mayRewrite) {}

  void replace(size_t start, size_t end, const char32_t* with, size_t length) {
    if (w_.counting) {
      w_.presence.remove(std::u32string_view(t_ + start, end - start));
      w_.presence.add(std::u32string_view(with, length));
    }
    if (o_ == nullptr && mayRewrite_ && length == end - start) {
      std::copy(with, with + length, t_ + start);
      rewritten_ = true;
      last_ = end;
      return;
    }
    const size_t need = (start - last_) + length + (n_ - end);
    if (o_ == nullptr || static_cast<size_t>(limit_ - o_) < need) grow(need, end);
    o_ = copyText(t_ + last_, t_ + start, o_);
    o_ = std::copy(with, with + length, o_);
    last_ = end;
  }

  RowResult finish() {
    if (o_ == nullptr) return rewritten_ ? RowResult::inPlace : RowResult::unchanged;
    o_ = copyText(t_ + last_, t_ + n_, o_);
    w_.out.resize(static_cast<size_t>(o_ - w_.out.data()));
    return RowResult::inOut;
  }

 private:
  // Resizing fills what it adds, so the buffer (the text two rows back) grows only by what this
  // replacement needs, plus some slack once replacements lengthen the text.
  void grow(size_t need, size_t end) {
    std::u32string& out = w_.out;
    const bool first = o_ == nullptr;
    const size_t used = first ? last_ : static_cast<size_t>(o_ - out.data());
    const size_t slack = first ? 0 : 64 + (n_ - end) / 8;
    out.resize(std::max(used + need + slack, out.size()));
    if (first) std::memcpy(out.data(), t_, last_ * sizeof(char32_t));
    o_ = out.data() + used;
    limit_ = out.data() + out.size();
  }

  char32_t* t_;
  size_t n_;
  Work& w_;
  bool mayRewrite_;
  char32_t* o_ = nullptr;
  char32_t* limit_ = nullptr;
  size_t last_ = 0;
  bool rewritten_ = false;
};

// One global replacement.
RowResult applyRow(const CompiledRuleData& d, std::u32string& in, Work& w) {
  const size_t n = in.size();
  RowWriter writer(in, w, !d.program.looksBehind);
  std::u32string& piece = w.piece;
  size_t pos = 0;
  while (pos <= n) {
    const size_t start = search(d.program, in, pos, w.scratch);
    if (w.scratch.exhausted) return RowResult::exhausted;
    if (start == kNoMatch) break;
    const size_t end = static_cast<size_t>(w.scratch.caps[1]);
    const size_t bound = expansionBound(d.to, end - start);
    if (piece.size() < bound) piece.resize(bound);
    const char32_t* pieceEnd = expand(d.to, in.data(), w.scratch.caps, piece.data());
    writer.replace(start, end, piece.data(), static_cast<size_t>(pieceEnd - piece.data()));
    pos = end > start ? end : end + 1;
  }
  return writer.finish();
}

// A run whose characters are few enough to be searched for: one replacement per character found.
RowResult applySparseRun(const SubstitutionRun& run, std::u32string& in, Work& w) {
  const size_t n = in.size();
  RowWriter writer(in, w, true);
  for (size_t k = scanFor(run.scan, in.data(), 0, n); k < n;
       k = scanFor(run.scan, in.data(), k + 1, n)) {
    const std::u32string& value = run.values[static_cast<size_t>(run.slot[in[k] - run.lo])];
    writer.replace(k, k + 1, value.data(), value.size());
  }
  return writer.finish();
}

}  // namespace

Result<CompiledRules> compileRules(RuleList rules, std::string_view listName) {
  std::vector<std::shared_ptr<CompiledRuleData>> rows;
  rows.reserve(rules.size());
  for (size_t i = 0; i < rules.size(); ++i) {
    std::string where = std::string(listName) + " row " + std::to_string(i + 1);
    auto row = compileRow(rules[i], where);
    if (!row) {
      return Failure{where + ": " + row.failure().message + " in `" + std::string(rules[i].from) +
                     "` -> `" + std::string(rules[i].to) + "`"};
    }
    rows.push_back(std::move(*row));
  }
  buildRuns(rows);
  CompiledRules out;
  out.reserve(rows.size());
  for (auto& r : rows) out.push_back(CompiledRule{std::move(r)});
  return out;
}

Result<std::u32string> applyRules(const CompiledRules& rules, std::u32string text) {
  // The scratch buffers live on between calls so that a long text does not fault in fresh pages
  // for every call; they hold nothing a call reads.
  static thread_local Work w;
  w.counting = text.size() >= kPresenceMinLength;
  if (w.counting) {
    w.presence.count.fill(0);
    w.presence.add(text);
  }
  // A short text is kept in a mask instead, made again after every change (the text being short).
  uint64_t mask = w.counting ? 0 : presenceMaskOf(text);
  auto satisfies = [&](const PresenceNeed& need) {
    return w.counting ? w.presence.satisfies(need) : maskSatisfies(mask, need);
  };
  size_t i = 0;
  while (i < rules.size()) {
    const CompiledRuleData& d = *rules[i].data;
    if (d.run && runApplies(rules, i, *d.run)) {
      if (satisfies(d.run->need)) {
        bool changed = false;
        if (d.run->scan.count > 0) {
          const RowResult result = applySparseRun(*d.run, text, w);
          if (result == RowResult::inOut) text.swap(w.out);
          changed = result != RowResult::unchanged;
        } else if (applyRun(*d.run, text, w)) {
          text.swap(w.out);
          changed = true;
        }
        if (changed && !w.counting) mask = presenceMaskOf(text);
      }
      i += d.run->members.size();
      continue;
    }
    ++i;
    bool possible = true;
    for (const PresenceNeed& need : d.required) {
      if (!satisfies(need)) {
        possible = false;
        break;
      }
    }
    if (!possible) continue;
    const RowResult result = applyRow(d, text, w);
    if (result == RowResult::exhausted) {
      return Failure{d.where + ": the pattern backtracks too much: the match attempt at offset " +
                     std::to_string(w.scratch.exhaustedAt) + " needs more than " +
                     std::to_string(w.scratch.budget) + " steps"};
    }
    if (result == RowResult::inOut) text.swap(w.out);
    if (result != RowResult::unchanged && !w.counting) mask = presenceMaskOf(text);
  }
  if (w.out.capacity() > kScratchKeepLimit) std::u32string().swap(w.out);
  return text;
}

bool matchesAnywhere(const CompiledRule& rule, std::u32string_view text) {
  MatchScratch scratch;
  return search(rule.data->program, text, 0, scratch) != kNoMatch;
}

}  // namespace qarvo
