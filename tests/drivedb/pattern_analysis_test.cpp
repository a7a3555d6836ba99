// Reading patterns without compiling them: the texts every match must hold (never one a match can
// lack), what is left to regcomp, and hostile patterns refused within a second and 64 MB, with the
// entry named, while a pattern compiles only when a string that may match it comes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "DriveDatabase.h"
#include "ModelPattern.h"
#include "PatternAnalysis.h"

namespace ovix::drivedb {
namespace {

struct RequiredCase {
  const char* Pattern;
  std::vector<std::string> Required;  // empty: nothing required
};

const RequiredCase kRequiredCases[] = {
    {"WDC WD(2500|3200)AAKS-.*", {"WDC WD"}},
    {"(HITACHI )?HTS5416[0-9]{2}J9(A|S)A00", {"HTS5416"}},
    {"ST3(160|250)", {"ST3"}},
    {"(ST|HT)1.*|ABC", {"ST", "HT", "ABC"}},  // a group every match passes through
    {"XY(ABCD|EFGH)", {"ABCD", "EFGH"}},      // the stronger of a run and a group
    {"ABC?D", {"AB"}},                        // an optional character breaks the run
    {"AB+CDE", {"CDE"}},                      // a repeated one ends it
    {"A*B?C{0,2}", {}},                       // nothing must be there
    {"(ABC)*X", {"X"}},
    {"(ABC){2,3}", {"ABC"}},
    {"[ABC]DE", {"DE"}},
    {"AB\\.CD", {"AB"}},  // an escaped character stands alone
    {"ABC|.*", {}},       // a branch without a required text makes none
    {"^ABC$", {"ABC"}},
};

TEST(PatternAnalysis, RequiredTextsAreOnesEveryMatchHolds) {
  for (const RequiredCase& c : kRequiredCases) {
    const std::string pattern = c.Pattern;
    const PatternAnalysis analysis = AnalyzePattern(pattern);
    EXPECT_TRUE(analysis.Refusal.empty()) << c.Pattern;
    EXPECT_TRUE(analysis.Understood) << c.Pattern;
    std::vector<std::string> required(analysis.Required.begin(), analysis.Required.end());
    EXPECT_EQ(required, c.Required) << c.Pattern;
  }
}

// Constructs regcomp reads its own way (GNU escapes, back-references, odd brackets, malformed
// parts): compiled at once, valid or refused as regcomp says, and never filtered.
TEST(PatternAnalysis, LeavesWhatItDoesNotKnowToRegcomp) {
  const char* const kPatterns[] = {"AB\\wC",  "(A)\\1",  "A{,3}B", "[[.a.]]X", "[9-Z]", "A|",   "()",
                                   "*A",      "A**",     "A{3,2}", "QUILLON (", "A)",   "[AB",  "A\\",
                                   "^*A",     "[[:foo:]]", "A}",   "\xC3\xA9"};
  for (const char* pattern : kPatterns) {
    const PatternAnalysis analysis = AnalyzePattern(pattern);
    EXPECT_FALSE(analysis.Understood) << pattern;
    EXPECT_TRUE(analysis.Required.empty()) << pattern;
    const ModelPattern compiled(pattern);
    EXPECT_TRUE(!compiled.Valid() || compiled.IsCompiled()) << pattern;
  }
  EXPECT_FALSE(ModelPattern("QUILLON (").Valid());
#ifndef _WIN32
  // A GNU extension of regcomp's; Windows' std::regex refuses the missing lower bound.
  EXPECT_TRUE(ModelPattern("A{,3}B").Matches("AAB"));
#endif
}

TEST(PatternAnalysis, CompilesOnlyWhenAStringMayMatch) {
  const ModelPattern pattern("WDC WD(2500|3200)AAKS-.*");
  EXPECT_FALSE(pattern.IsCompiled());
  EXPECT_FALSE(pattern.Matches("ST3000DM001-1CH166"));
  EXPECT_FALSE(pattern.IsCompiled());
  EXPECT_FALSE(pattern.Matches("WDC WD5000AAKS-00TMA0"));  // holds the text, still no match
  EXPECT_TRUE(pattern.IsCompiled());
  EXPECT_TRUE(pattern.Matches("WDC WD2500AAKS-00TMA0"));
}

struct HostileCase {
  const char* Name;
  std::string Pattern;
  const char* Reason;  // part of the refusal
};

std::string Nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + "a" + [depth] {
    std::string closing;
    for (int i = 0; i < depth; ++i) closing += ")*";
    return closing;
  }();
}

std::vector<HostileCase> HostileCases() {
  return {
      {"large bounds", "(.*){1,1000}(.*){1,1000}x", "a repetition bound of 1000 (at most 255)"},
      {"nested 2000 deep", Nested(2000), "groups nested 2000 deep (at most 32)"},
      {"100 KB", std::string(100 * 1024, 'A'), "102400 bytes long (at most 8192)"},
      {"repetitions written out", "((.*|a*){1,8}){1,8}x", "repetitions written out (at most 128)"},
      {"bounds nested", "((((A{1,200}){1,200}){1,200}){1,200})", "positions written out (at most 16384)"},
      {"empty bound", "(.*){,250}(.*){,250}x", "repetitions written out (at most 128)"},
      {"repeated empty matches", "(((((n*)+)+)+)+)+", "repetitions of what may match nothing nested 4 deep (at most 3)"},
      {"stacked", "(B+)****+++", "repetitions of what may match nothing nested 4 deep (at most 3)"},
  };
}

// Every system refuses them alike, before anything compiles them, naming the entry and the reason.
TEST(PatternAnalysis, HostilePatternsAreRefusedWithTheirReason) {
  for (const HostileCase& c : HostileCases()) {
    const std::string text = "{ \"Hostile\", \"" + c.Pattern + "\", \"\", \"\", \"\" },\n";
    const DriveDatabase database = ParseDriveDatabase(text, "hostile.h");
    ASSERT_EQ(database.Refused.size(), 1u) << c.Name;
    EXPECT_EQ(database.Refused[0].Line, 1) << c.Name;
    EXPECT_NE(database.Refused[0].Reason.find(c.Reason), std::string::npos) << c.Name << ": " << database.Refused[0].Reason;
  }
}

#ifndef _WIN32
// The whole load of a one-entry database with the pattern, and a lookup of a drive it might
// match, in a child process: its CPU time and peak memory growth are what a command would pay.
TEST(PatternAnalysis, HostilePatternsAreRefusedWithinASecondAnd64MB) {
  for (const HostileCase& c : HostileCases()) {
    const std::string text = "{ \"Hostile\", \"" + c.Pattern + "\", \"\", \"\", \"\" },\n"
                             "{ \"Good\", \"GOOD 1\", \"\", \"\", \"\" },\n";
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      rusage before{};
      getrusage(RUSAGE_SELF, &before);
      const DriveDatabase database = ParseDriveDatabase(text, "hostile.h");
      const bool refused = database.Refused.size() == 1 && database.Refused[0].Line == 1 &&
                           database.Refused[0].Reason.find(c.Reason) != std::string::npos;
      const bool looksUp = MatchEntry(database, "x" + std::string(40, 'a') + "x", "1") == nullptr &&
                           MatchEntry(database, "GOOD 1", "1") != nullptr;
      rusage after{};
      getrusage(RUSAGE_SELF, &after);
      const long grownKilobytes = after.ru_maxrss - before.ru_maxrss;
      _exit(!refused ? 1 : !looksUp ? 2 : grownKilobytes > 64 * 1024 ? 3 : 0);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.Name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.Name << " (1: not refused as expected, 2: lookup, 3: memory)";
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(seconds, 1.0) << c.Name;
  }
}

#endif

TEST(PatternAnalysis, ARefusalQuotesOnlyTheStartOfALongPattern) {
  const std::string text = "{ \"Hostile\", \"" + std::string(100 * 1024, 'A') + "\", \"\", \"\", \"\" },\n";
  const DriveDatabase database = ParseDriveDatabase(text, "hostile.h");
  ASSERT_EQ(database.Refused.size(), 1u);
  EXPECT_EQ(database.Refused[0].Reason, "model pattern \"" + std::string(80, 'A') +
                                            "\"... (102400 bytes): too costly to match: 102400 bytes long (at most 8192)");
}

}  // namespace
}  // namespace ovix::drivedb
