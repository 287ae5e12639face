// Recursive-descent parser of the rule pattern language. It accepts exactly the constructs the
// tables are written in and reports the first thing it cannot read, with its character offset.
// Once it has failed it skips to the end of the pattern, so that every loop and every level of
// the descent ends at once and the failure is the first one met.
#include "engine/pattern_parser.h"

#include <optional>

#include "engine/pattern_program.h"
#include "engine/rules.h"
#include "engine/utf.h"

namespace qarvo {
namespace {

// Each group passes depth + 1 to the alternation inside it, so more than 64 nested groups fail
// instead of deepening the recursion further.
constexpr int kMaxNesting = 64;

class Parser {
 public:
  explicit Parser(std::u32string text) : s_(std::move(text)) {}

  // The order matters. The back-reference check runs only after the whole pattern is read, when
  // groups_ holds the final count. error_ is tested last, so a failure met anywhere is returned
  // instead of the partial tree.
  Result<ParsedPattern> run() {
    ParsedPattern out;
    out.root = alternation(0);
    // sequence stops at ')' without consuming it, and only group eats it, so a ')' left over at
    // top level has no '(' to close.
    if (i_ < s_.size()) fail("unbalanced ')'");
    out.groupCount = groups_;
    out.names = std::move(names_);
    if (maxBackref_ > groups_) fail("back-reference to a group the pattern does not have");
    if (error_) return Failure{std::move(*error_)};
    return out;
  }

 private:
  // Only the first message is kept, with the offset where i_ stood. Moving i_ to the end makes
  // every atEnd test true, so all loops and recursive levels unwind without reading further.
  void fail(const std::string& what) {
    if (!error_) error_ = what + " at offset " + std::to_string(i_);
    i_ = s_.size();
  }
  bool atEnd() const { return i_ >= s_.size(); }
  // Past the end peek yields 0, which is why eat also tests atEnd: a U+0000 in the pattern can be
  // eaten, but the end of the pattern cannot.
  char32_t peek(size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : 0; }
  bool eat(char32_t c) {
    if (peek() != c || atEnd()) return false;
    ++i_;
    return true;
  }

  // Alternatives are sequences. A lone alternative is unwrapped, so "ab" gives a Sequence and
  // "a|b" gives a Choice of two Sequences.
  Node alternation(int depth) {
    if (depth > kMaxNesting) fail("groups nested too deeply");
    Node choice{.kind = NodeKind::Choice};
    choice.children.push_back(sequence(depth));
    while (eat(U'|')) choice.children.push_back(sequence(depth));
    if (choice.children.size() == 1) return std::move(choice.children.front());
    return choice;
  }

  Node sequence(int depth) {
    Node seq{.kind = NodeKind::Sequence};
    // '|' and ')' are left for alternation and group to consume.
    while (!atEnd() && peek() != U'|' && peek() != U')') {
      Node atom = this->atom(depth);
      seq.children.push_back(quantified(std::move(atom)));
    }
    return seq;
  }

  Node quantified(Node atom) {
    const char32_t q = peek();
    if (atEnd() || (q != U'?' && q != U'*' && q != U'+')) return atom;
    // Only a character set or a back-reference may take '?', '*' or '+'. A group may take only
    // '?', so "(ab)*" fails. Anchors and lookarounds take none.
    const bool single = atom.kind == NodeKind::Set || atom.kind == NodeKind::Backref;
    if (!single && !(atom.kind == NodeKind::Group && q == U'?')) {
      fail(std::string("quantifier '") + static_cast<char>(q) +
           "' after an item that cannot repeat");
    }
    ++i_;
    // A quantifier right after another, as in "a+?" or "a**", is refused.
    if (peek() == U'?' || peek() == U'*' || peek() == U'+') {
      if (!atEnd()) fail("lazy or stacked quantifiers are not part of the language");
    }
    Node rep{.kind = NodeKind::Repeat};
    // '+' gives {1, -1}, '*' gives {0, -1} and '?' gives {0, 1}. -1 means unbounded.
    rep.min = q == U'+' ? 1 : 0;
    rep.max = q == U'?' ? 1 : -1;
    rep.children.push_back(std::move(atom));
    return rep;
  }

  Node atom(int depth) {
    // sequence calls this only when a character remains.
    const char32_t c = s_[i_++];
    switch (c) {
      case U'^':
        return Node{.kind = NodeKind::Start};
      case U'$':
        return Node{.kind = NodeKind::End};
      case U'.':
        return Node{.kind = NodeKind::Set, .set = anyButLineTerminators()};
      case U'?':
      case U'*':
      case U'+':
        // Stepping back makes the reported offset point at the quantifier itself.
        --i_;
        fail("quantifier with nothing before it");
        return Node{};
      case U'[':
        return characterClass();
      case U'\\':
        return escape();
      case U'(':
        return group(depth);
      default:
        return Node{.kind = NodeKind::Set, .set = charSetOf(c)};
    }
  }

  Node group(int depth) {
    Node node;
    // Lookarounds take no group number. Numbers are given as each '(' or "(?<name>" opens, so in
    // "((a)b)" the outer group is 1 and the inner is 2.
    if (eat(U'?')) {
      if (eat(U'=')) {
        node.kind = NodeKind::Lookahead;
      } else if (eat(U'!')) {
        node.kind = NodeKind::Lookahead;
        node.negative = true;
      } else if (peek() == U'<' && peek(1) == U'!') {
        i_ += 2;
        node.kind = NodeKind::Lookbehind;
        node.negative = true;
      } else if (peek() == U'<' && peek(1) == U'=') {
        fail("only negative lookbehind is part of the language");
      } else if (eat(U'<')) {
        node.kind = NodeKind::Group;
        node.group = ++groups_;
        names_.push_back({groupName(), node.group});
      } else {
        fail("unknown group kind after '(?'");
      }
    } else {
      node.kind = NodeKind::Group;
      node.group = ++groups_;
    }
    if (groups_ > kMaxGroups) fail("too many groups");
    node.children.push_back(alternation(depth + 1));
    if (!eat(U')')) fail("missing ')'");
    if (node.kind == NodeKind::Lookbehind) {
      // Measured after the body is parsed. On failure value_or keeps a usable length while the
      // error propagates.
      const std::optional<int> len = fixedLength(node.children.front());
      if (!len) fail("lookbehind must match a fixed number of characters");
      node.length = len.value_or(0);
    }
    return node;
  }

  std::u32string groupName() {
    std::u32string name;
    while (!atEnd() && peek() != U'>') {
      const char32_t c = s_[i_];
      const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_';
      const bool digit = c >= U'0' && c <= U'9';
      // The first character must be a letter or '_'. Digits are accepted only after it.
      if (!letter && !(digit && !name.empty())) fail("invalid character in a group name");
      name.push_back(c);
      ++i_;
    }
    if (!eat(U'>')) fail("unterminated group name");
    if (name.empty()) fail("empty group name");
    // The name being read is not yet in names_, because group pushes it after this returns, so it
    // is compared only against earlier names.
    for (const auto& [n, g] : names_) {
      if (n == name) fail("duplicate group name");
    }
    return name;
  }

  // "(?<!ab|cd)" gives 2, while "(?<!a|bc)" gives nullopt because its alternatives differ. This
  // parser only builds repeats with min != max, so any quantifier inside a lookbehind makes it
  // fail.
  static std::optional<int> fixedLength(const Node& n) {
    switch (n.kind) {
      case NodeKind::Set:
        return 1;
      case NodeKind::Start:
      case NodeKind::End:
      case NodeKind::Lookahead:
      case NodeKind::Lookbehind:
        return 0;
      case NodeKind::Backref:
        return std::nullopt;
      case NodeKind::Group:
        return fixedLength(n.children.front());
      case NodeKind::Repeat: {
        if (n.min != n.max) return std::nullopt;
        const auto one = fixedLength(n.children.front());
        if (!one) return std::nullopt;
        return *one * n.min;
      }
      case NodeKind::Sequence: {
        int total = 0;
        for (const Node& c : n.children) {
          const auto len = fixedLength(c);
          if (!len) return std::nullopt;
          total += *len;
        }
        return total;
      }
      case NodeKind::Choice: {
        std::optional<int> len;
        for (const Node& c : n.children) {
          const auto l = fixedLength(c);
          if (!l || (len && *len != *l)) return std::nullopt;
          len = l;
        }
        return len;
      }
    }
    return std::nullopt;
  }

  // \uXXXX, \\, \f, \n, \r and \j, in and outside classes.
  std::optional<char32_t> characterEscape() {
    // i_ is just past the backslash. An unknown escape returns nullopt without consuming, so the
    // caller can quote that character.
    const char32_t c = peek();
    if (atEnd()) fail("pattern ends with a backslash");
    switch (c) {
      case U'\\':
        ++i_;
        return U'\\';
      case U'f':
        ++i_;
        return U'\f';
      case U'n':
        ++i_;
        return U'\n';
      case U'r':
        ++i_;
        return U'\r';
      case U'j':
        ++i_;
        return U'j';
      case U'u': {
        char32_t v = 0;
        for (size_t k = 1; k <= 4; ++k) {
          const char32_t h = peek(k);
          int d;
          if (h >= U'0' && h <= U'9') {
            d = static_cast<int>(h - U'0');
          } else if (h >= U'A' && h <= U'F') {
            d = static_cast<int>(h - U'A' + 10);
          } else if (h >= U'a' && h <= U'f') {
            d = static_cast<int>(h - U'a' + 10);
          } else {
            fail("\\u must be followed by four hexadecimal digits");
            return std::nullopt;
          }
          v = v * 16 + static_cast<char32_t>(d);
        }
        i_ += 5;
        return v;
      }
      default:
        return std::nullopt;
    }
  }

  Node escape() {
    if (auto c = characterEscape()) return Node{.kind = NodeKind::Set, .set = charSetOf(*c)};
    // \1 is the only back-reference. Whether group 1 exists is checked in run.
    if (peek() == U'1') {
      ++i_;
      maxBackref_ = 1;
      return Node{.kind = NodeKind::Backref, .group = 1};
    }
    fail("unsupported escape '\\" + toUtf8(std::u32string(1, peek())) + "'");
    return Node{};
  }

  char32_t classMember() {
    const char32_t c = s_[i_++];
    if (c != U'\\') return c;
    if (auto e = characterEscape()) return *e;
    fail("unsupported escape in a class '\\" + toUtf8(std::u32string(1, peek())) + "'");
    return 0;
  }

  Node characterClass() {
    Node node{.kind = NodeKind::Set};
    // '^' negates only right after '['.
    node.set.negated = eat(U'^');
    bool any = false;
    while (true) {
      if (atEnd()) {
        fail("missing ']'");
        break;
      }
      if (peek() == U']') {
        ++i_;
        break;
      }
      const char32_t lo = classMember();
      char32_t hi = lo;
      // A '-' becomes a range only if a member follows it. So in "[a-]" the '-' is a literal,
      // while "[a-z_]" adds a..z and '_'.
      if (peek() == U'-' && peek(1) != U']' && i_ + 1 < s_.size()) {
        ++i_;
        hi = classMember();
        if (hi < lo) fail("class range out of order");
      }
      addRange(node.set, lo, hi);
      any = true;
    }
    // "[]" closes at once and fails here, because ']' is never taken as a member in first
    // position.
    if (!any) fail("empty class");
    return node;
  }

  std::u32string s_;
  size_t i_ = 0;
  int groups_ = 0;
  int maxBackref_ = 0;
  std::vector<std::pair<std::u32string, int>> names_;
  std::optional<std::string> error_;
};

}  // namespace

Result<ParsedPattern> parsePattern(std::string_view source) {
  // The source is decoded into code points first, so every offset in a message counts characters,
  // not bytes.
  return Parser(fromUtf8(source)).run();
}

}  // namespace qarvo
