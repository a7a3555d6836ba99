// A reader of POSIX extended regular expressions that builds no matcher: it follows the grammar the
// system's regcomp follows, counts what the pattern costs written out, and collects runs of plain
// characters every match must contain. Anything it does not know for certain makes the pattern not
// Understood. It allocates little: it runs over every pattern of the database on every start.
#include "PatternAnalysis.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ovix::drivedb {

namespace {

constexpr std::size_t kMostRequiredStrings = 256; // texts tried against a model, one of which must be in it
constexpr std::uint64_t kCountCeiling = std::uint64_t{1} << 40;
constexpr unsigned kLargestBound = 255;  // the largest {m,n} bound read

using Views = std::vector<std::string_view>;

std::uint64_t Add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kCountCeiling); }
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kCountCeiling / b ? kCountCeiling : a * b;
}

// What one part of a pattern costs and what its matches hold.
struct Part {
  Views Required;  // every match of the part holds one of these; empty: nothing known
  std::uint64_t Positions = 0;
  std::uint64_t Repetitions = 0;
  std::size_t Literal = std::string_view::npos;  // a plain character: where it stands in the pattern
  bool Nullable = false;  // matches the empty string
  // Repetitions of a part that matches the empty string ("(a*)+", "a***"), nested in each other:
  // regcomp's work grows exponentially with them.
  std::size_t NullableCopies = 0;
};

// How deep repetitions of an empty-matching part may nest: "(((n*)+)+)+)+" takes milliseconds, one
// more "+" seconds.
constexpr std::size_t kDeepestNullableCopies = 3;

// How much a set of required texts narrows: its shortest text's length (an empty set narrows nothing).
std::size_t Strength(const Views& texts) {
  if (texts.empty()) return 0;
  std::size_t shortest = texts.front().size();
  for (const std::string_view text : texts) shortest = std::min(shortest, text.size());
  return shortest;
}

void KeepStronger(Views& best, Views&& candidate) {
  if (candidate.size() > kMostRequiredStrings) return;
  const std::size_t strength = Strength(candidate);
  if (strength == 0) return;
  if (strength > Strength(best) || (strength == Strength(best) && candidate.size() < best.size())) {
    best = std::move(candidate);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsDigit(c) || IsLower(c) || IsUpper(c); }
// Printable ASCII: bytes outside it depend on the locale's character set.
bool IsPlain(char c) { return c >= ' ' && c <= '~'; }
bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }
// A character that stands for itself outside a bracket expression.
bool IsOrdinary(char c) {
  constexpr std::string_view kSpecial = ".[]()|*+?{}^$\\";
  return IsPlain(c) && kSpecial.find(c) == std::string_view::npos;
}

class Reader {
 public:
  Reader(std::string_view pattern, const PatternLimits& limits) : text_(pattern), limits_(limits) {}

  PatternAnalysis Read() {
    PatternAnalysis analysis;
    if (text_.size() > limits_.Length) {
      analysis.Refusal = std::to_string(text_.size()) + " bytes long (at most " + std::to_string(limits_.Length) + ")";
      return analysis;
    }
    Part whole = Alternation(0);
    while (!refusal_ && pos_ < text_.size()) {
      // regcomp reads an unmatched ')' as an ordinary character: cost it and go on.
      understood_ = false;
      ++pos_;
      const Part rest = Alternation(0);
      whole.Positions = Add(Add(whole.Positions, rest.Positions), 1);
      whole.Repetitions = Add(whole.Repetitions, rest.Repetitions);
    }
    if (refusal_) {
      analysis.Refusal = *refusal_;
      return analysis;
    }
    if (whole.Positions > limits_.Positions) {
      analysis.Refusal = Over(whole.Positions, "positions written out", limits_.Positions);
      return analysis;
    }
    if (whole.Repetitions > limits_.Repetitions) {
      analysis.Refusal = Over(whole.Repetitions, "repetitions written out", limits_.Repetitions);
      return analysis;
    }
    analysis.Understood = understood_;
    if (understood_) analysis.Required = std::move(whole.Required);
    return analysis;
  }

 private:
  static std::string Over(std::uint64_t count, const char* what, std::size_t limit) {
    const std::string number = count >= kCountCeiling ? "over " + std::to_string(kCountCeiling) : std::to_string(count);
    return number + " " + what + " (at most " + std::to_string(limit) + ")";
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  Part Alternation(std::size_t depth) {
    Part result = Branch(depth);
    if (refusal_ || AtEnd() || Peek() != '|') return result;
    // Every branch must hold a required text for the alternation to have any.
    bool allRequired = Strength(result.Required) > 0;
    while (!refusal_ && !AtEnd() && Peek() == '|') {
      ++pos_;
      Part branch = Branch(depth);
      result.Positions = Add(result.Positions, branch.Positions);
      result.Repetitions = Add(result.Repetitions, branch.Repetitions);
      result.Nullable = result.Nullable || branch.Nullable;
      result.NullableCopies = std::max(result.NullableCopies, branch.NullableCopies);
      allRequired = allRequired && Strength(branch.Required) > 0;
      if (allRequired) result.Required.insert(result.Required.end(), branch.Required.begin(), branch.Required.end());
    }
    if (!allRequired || result.Required.size() > kMostRequiredStrings) result.Required.clear();
    result.Literal = std::string_view::npos;
    return result;
  }

  Part Branch(std::size_t depth) {
    Part result;
    result.Nullable = true;
    std::string_view bestRun;  // the longest run of plain characters every match holds
    Views bestGroup;           // the strongest required texts of a group every match passes through
    std::size_t runStart = 0;
    std::size_t runEnd = 0;  // the plain characters read since the last break: [runStart, runEnd)
    const auto closeRun = [&] {
      if (runEnd - runStart > bestRun.size()) bestRun = text_.substr(runStart, runEnd - runStart);
      runStart = runEnd = 0;
    };
    bool empty = true;
    while (!refusal_ && !AtEnd() && Peek() != '|' && Peek() != ')') {
      // A run of ordinary characters, but for a last one that carries a repetition, in one step.
      std::size_t end = pos_;
      while (end < text_.size() && IsOrdinary(text_[end])) ++end;
      if (end < text_.size() && IsQuantifier(text_[end]) && end > pos_) --end;
      if (end > pos_) {
        if (runEnd != pos_) {
          closeRun();
          runStart = pos_;
        }
        runEnd = end;
        result.Positions = Add(result.Positions, end - pos_);
        result.Nullable = false;
        empty = false;
        pos_ = end;
        continue;
      }
      bool mandatory = true;  // the piece matches at least once
      bool repeated = false;
      Part piece = Piece(depth, mandatory, repeated);
      empty = false;
      result.Positions = Add(result.Positions, piece.Positions);
      result.Repetitions = Add(result.Repetitions, piece.Repetitions);
      result.Nullable = result.Nullable && piece.Nullable;
      result.NullableCopies = std::max(result.NullableCopies, piece.NullableCopies);
      if (mandatory && piece.Literal != std::string_view::npos) {
        if (runEnd != piece.Literal) {
          closeRun();
          runStart = piece.Literal;
        }
        runEnd = piece.Literal + 1;
        // "ab+c": the b is there, but what follows it need not touch it.
        if (repeated) closeRun();
        continue;
      }
      closeRun();
      if (mandatory) KeepStronger(bestGroup, std::move(piece.Required));
    }
    closeRun();
    // An empty branch ("a|", "()") is one regcomp reads in ways this reader does not follow.
    if (empty) understood_ = false;
    if (!bestRun.empty() && bestRun.size() >= Strength(bestGroup)) {
      result.Required.assign(1, bestRun);
    } else {
      result.Required = std::move(bestGroup);
    }
    return result;
  }

  // An atom and its repetitions; `mandatory` says whether it must match at least once, `repeated`
  // whether it may match more than once.
  Part Piece(std::size_t depth, bool& mandatory, bool& repeated) {
    const bool anchor = !AtEnd() && (Peek() == '^' || Peek() == '$');
    Part part = Atom(depth);
    bool quantified = false;
    while (!refusal_ && !AtEnd()) {
      const char c = Peek();
      if (c != '*' && c != '+' && c != '?' && c != '{') break;
      // A repetition of a repetition or of an anchor is valid but rare: leave its reading to regcomp.
      if (quantified || anchor) understood_ = false;
      quantified = true;
      ++pos_;
      unsigned low = 0;
      std::optional<unsigned> high;
      if (c == '+') low = 1;
      if (c == '?') high = 1;
      if (c == '{' && !Interval(low, high)) continue;
      part = Repeat(part, low, high);
      if (part.NullableCopies > kDeepestNullableCopies) {
        refusal_ = "repetitions of what may match nothing nested " + std::to_string(part.NullableCopies) +
                   " deep (at most " + std::to_string(kDeepestNullableCopies) + ")";
        return part;
      }
      mandatory = mandatory && low >= 1;
      repeated = repeated || !high || *high > 1;
    }
    return part;
  }

  // "{m}", "{m,}", "{m,n}" (or "{,n}", which regcomp reads as "{0,n}") after the '{'; false when
  // it is malformed or refused.
  bool Interval(unsigned& low, std::optional<unsigned>& high) {
    std::optional<unsigned> first = Number();
    std::optional<unsigned> second = first;
    bool comma = false;
    if (!AtEnd() && Peek() == ',') {
      comma = true;
      ++pos_;
      second = Number();
    }
    if ((!first && !comma) || AtEnd() || Peek() != '}') {
      understood_ = false;  // malformed: regcomp refuses it and says why
      return false;
    }
    ++pos_;
    if (!first) understood_ = false;
    low = first.value_or(0);
    high = second;
    if (low > kLargestBound || (high && *high > kLargestBound)) {
      refusal_ = "a repetition bound of " + std::to_string(std::max(low, high.value_or(0))) + " (at most " +
                 std::to_string(kLargestBound) + ")";
      return false;
    }
    if (high && *high < low) {
      understood_ = false;  // regcomp refuses it
      return false;
    }
    return true;
  }

  std::optional<unsigned> Number() {
    if (AtEnd() || !IsDigit(Peek())) return std::nullopt;
    unsigned value = 0;
    while (!AtEnd() && IsDigit(Peek())) {
      value = std::min(value * 10 + static_cast<unsigned>(Peek() - '0'), 100000u);
      ++pos_;
    }
    return value;
  }

  // `part` from `low` to `high` times (no `high`: without end), costed as regcomp writes it out.
  static Part Repeat(Part part, unsigned low, std::optional<unsigned> high) {
    const std::uint64_t copies = high ? std::max<unsigned>(*high, 1) : low + 1;
    const std::uint64_t optional = high ? *high - low : 1;
    part.Positions = Times(part.Positions, copies);
    part.Repetitions = Add(Times(part.Repetitions, copies), optional);
    if (part.Nullable) ++part.NullableCopies;
    if (low == 0) {
      part.Required.clear();
      part.Nullable = true;
    }
    return part;
  }

  Part Atom(std::size_t depth) {
    const char c = Peek();
    Part part;
    part.Positions = 1;
    if (c == '*' || c == '+' || c == '?' || c == '{') {
      // A repetition with nothing before it: regcomp refuses it (or not); it decides.
      understood_ = false;
      part.Nullable = true;
      return part;
    }
    ++pos_;
    switch (c) {
      case '(':
        return Group(depth);
      case '[':
        Bracket();
        return part;
      case '.':
        return part;
      case '^':
      case '$':
        part.Nullable = true;  // an anchor matches no character
        return part;
      case '\\':
        if (AtEnd() || IsAlnum(Peek()) || !IsPlain(Peek())) {
          // Back-references, GNU escapes and a trailing backslash: regcomp's business.
          understood_ = false;
          part.Nullable = true;  // a back-reference may match nothing
          if (!AtEnd()) ++pos_;
          return part;
        }
        ++pos_;  // an escaped character stands for itself, but not beside its neighbours in the text
        return part;
      default:
        if (!IsPlain(c) || c == '}' || c == ']') understood_ = false;
        part.Literal = pos_ - 1;
        return part;
    }
  }

  Part Group(std::size_t depth) {
    if (depth + 1 > limits_.Depth) {
      std::size_t deepest = depth + 1;
      for (std::size_t open = depth + 1, i = pos_; i < text_.size(); ++i) {
        if (text_[i] == '(') deepest = std::max(deepest, ++open);
        if (text_[i] == ')' && open > 0) --open;
      }
      refusal_ = "groups nested " + std::to_string(deepest) + " deep (at most " + std::to_string(limits_.Depth) + ")";
      return Part{};
    }
    Part inner = Alternation(depth + 1);
    if (AtEnd() || Peek() != ')') {
      understood_ = false;  // a group never closed: regcomp says what is wrong
      return inner;
    }
    ++pos_;
    return inner;
  }

  // A bracket expression after its '['; only its cost and whether it is read for certain matter.
  void Bracket() {
    if (!AtEnd() && Peek() == '^') ++pos_;
    bool first = true;
    while (!AtEnd()) {
      const char c = Peek();
      if (c == ']' && !first) {
        ++pos_;
        return;
      }
      const bool leading = first;
      first = false;
      if (c == '[' && pos_ + 1 < text_.size() && text_[pos_ + 1] == ':') {
        if (!CharacterClass()) return;
        if (!AtEnd() && Peek() == '-') understood_ = false;  // a class as a range's end
        continue;
      }
      // A '-' neither first, last nor in a range read below: regcomp decides.
      if (c == '-' && !leading && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') understood_ = false;
      // Collating elements, equivalence classes, a backslash and bytes beyond ASCII: regcomp decides.
      if (c == '[' || c == '\\' || !IsPlain(c)) understood_ = false;
      ++pos_;
      if (!AtEnd() && Peek() == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') {
        const char end = text_[pos_ + 1];
        const bool sameKind = (IsDigit(c) && IsDigit(end)) || (IsLower(c) && IsLower(end)) ||
                              (IsUpper(c) && IsUpper(end));
        if (!sameKind || end < c) understood_ = false;
        pos_ += 2;
      }
    }
    understood_ = false;  // never closed
  }

  // "[:name:]" inside a bracket; false when it is not one regcomp knows for certain.
  bool CharacterClass() {
    static constexpr std::string_view kClasses[] = {"alpha", "upper", "lower", "digit", "xdigit", "space",
                                                    "print", "punct", "graph", "cntrl", "blank", "alnum"};
    const std::size_t end = text_.find(":]", pos_ + 2);
    if (end == std::string_view::npos) {
      understood_ = false;
      pos_ = text_.size();
      return false;
    }
    const std::string_view name = text_.substr(pos_ + 2, end - pos_ - 2);
    if (std::find(std::begin(kClasses), std::end(kClasses), name) == std::end(kClasses)) understood_ = false;
    pos_ = end + 2;
    return true;
  }

  std::string_view text_;
  const PatternLimits& limits_;
  std::size_t pos_ = 0;
  bool understood_ = true;
  std::optional<std::string> refusal_;
};

}  // namespace

bool PatternAnalysis::CanMatch(std::string_view text) const {
  if (Required.empty()) return true;
  for (const std::string_view required : Required) {
    if (text.find(required) != std::string_view::npos) return true;
  }
  return false;
}

PatternAnalysis AnalyzePattern(std::string_view pattern, const PatternLimits& limits) {
  return Reader(pattern, limits).Read();
}

}  // namespace ovix::drivedb
