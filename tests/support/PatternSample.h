// A string a drive database pattern matches, made from the pattern itself: for tests that need
// model strings of every entry of a database file.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace ovix::testing {

// A string that the pattern matches, built by taking the first branch of every alternation, the
// first member of every bracket, one of every "+" and none of every "*" or "?".
class PatternSample {
 public:
  explicit PatternSample(const std::string& pattern, int branch) : p_(pattern), branch_(branch) {}
  std::string Make() {
    std::string out = Alternation(0);
    return pos_ == p_.size() ? out : std::string();
  }

 private:
  std::string Alternation(int depth) {
    std::vector<std::string> branches{Sequence()};
    while (pos_ < p_.size() && p_[pos_] == '|') {
      ++pos_;
      branches.push_back(Sequence());
    }
    // At the top level the test walks through the branches, so entries with many models get hit.
    return depth == 0 ? branches[static_cast<std::size_t>(branch_) % branches.size()] : branches[0];
  }
  std::string Sequence() {
    std::string out;
    while (pos_ < p_.size() && p_[pos_] != '|' && p_[pos_] != ')') {
      std::string atom = Atom();
      if (pos_ < p_.size() && (p_[pos_] == '*' || p_[pos_] == '?')) {
        ++pos_;
        atom.clear();
      } else if (pos_ < p_.size() && p_[pos_] == '+') {
        ++pos_;
      } else if (pos_ < p_.size() && p_[pos_] == '{') {
        const std::size_t close = p_.find('}', pos_);
        if (close == std::string::npos) return out;
        const int count = std::atoi(p_.c_str() + pos_ + 1);
        pos_ = close + 1;
        std::string repeated;
        for (int i = 0; i < count; ++i) repeated += atom;
        atom = repeated;
      }
      out += atom;
    }
    return out;
  }
  std::string Atom() {
    const char c = p_[pos_++];
    if (c == '(') {
      std::string inner = Alternation(1);
      if (pos_ < p_.size() && p_[pos_] == ')') ++pos_;
      return inner;
    }
    if (c == '[') {
      bool negated = pos_ < p_.size() && p_[pos_] == '^';
      if (negated) ++pos_;
      std::string members;
      if (pos_ < p_.size() && p_[pos_] == ']') members += p_[pos_++];
      while (pos_ < p_.size() && p_[pos_] != ']') members += p_[pos_++];
      ++pos_;
      if (negated) {
        for (const char candidate : std::string("Q7_z")) {
          if (members.find(candidate) == std::string::npos) return std::string(1, candidate);
        }
        return "~";
      }
      return members.empty() ? std::string() : std::string(1, members[0]);
    }
    if (c == '.') return "X";
    if (c == '\\' && pos_ < p_.size()) return std::string(1, p_[pos_++]);
    if (c == '^' || c == '$') return "";
    return std::string(1, c);
  }

  const std::string& p_;
  int branch_;
  std::size_t pos_ = 0;
};

}  // namespace ovix::testing
