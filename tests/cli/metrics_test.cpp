// The metrics output read back line by line as a Prometheus scraper would: the format's rules
// (names, HELP and TYPE once per family, labels, escaping) and the values of the sample drives.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

using LabelSet = std::map<std::string, std::string>;

// One parsed sample line. The labels are in a sorted map, so comparing two sets ignores the order
// in which they were printed. Values are whole numbers, the only kind ParseSample accepts.
struct Sample {
  std::string Name;
  LabelSet Labels;
  long long Value = 0;
};

// The parsed output: help and type texts by family name, and the samples in the order they were
// read. Parse fills it, and the tests query it through Find and Value.
struct Exposition {
  std::map<std::string, std::string> Help;
  std::map<std::string, std::string> Type;
  std::vector<Sample> Samples;

  // Returns the samples whose labels include every pair in match; other labels are ignored. An
  // empty match returns the whole family.
  std::vector<Sample> Find(const std::string& name, const LabelSet& match) const {
    std::vector<Sample> found;
    for (const Sample& sample : Samples) {
      if (sample.Name != name) continue;
      bool all = true;
      for (const auto& [key, value] : match) all = all && sample.Labels.count(key) > 0 && sample.Labels.at(key) == value;
      if (all) found.push_back(sample);
    }
    return found;
  }
  // Gives a value only when exactly one series matches. A missing series, or a match too loose to
  // pick one, gives nullopt, which equals no number and so fails the caller's comparison.
  std::optional<long long> Value(const std::string& name, const LabelSet& match) const {
    const std::vector<Sample> found = Find(name, match);
    if (found.size() != 1) return std::nullopt;
    return found.front().Value;
  }
};

// A label value up to its closing quote, with the format's three escapes undone.
std::string ReadLabelValue(const std::string& line, std::size_t& at) {
  // The position comes in just after the opening quote and is left just after the closing one,
  // ready for a comma or brace.
  std::string value;
  for (; at < line.size() && line[at] != '"'; ++at) {
    if (line[at] != '\\') {
      value += line[at];
      continue;
    }
    // Takes the backslash and the character after it together, so an escaped quote does not end
    // the value. A backslash at the end of the line yields a null character and is reported as an
    // invalid escape.
    const char escaped = at + 1 < line.size() ? line[++at] : '\0';
    if (escaped == 'n') {
      value += '\n';
    } else if (escaped == '\\' || escaped == '"') {
      value += escaped;
    } else {
      ADD_FAILURE() << "invalid escape in: " << line;
    }
  }
  EXPECT_LT(at, line.size()) << "unterminated label value: " << line;
  ++at;
  return value;
}

Sample ParseSample(const std::string& line) {
  static const std::regex kName("^[a-zA-Z_:][a-zA-Z0-9_:]*");
  static const std::regex kLabelName("^[a-zA-Z_][a-zA-Z0-9_]*=\"");
  Sample sample;
  std::smatch match;
  EXPECT_TRUE(std::regex_search(line, match, kName)) << line;
  sample.Name = match.str();
  std::size_t at = sample.Name.size();
  if (at < line.size() && line[at] == '{') {
    ++at;
    // A closing brace inside a quoted value does not end this loop, because ReadLabelValue has
    // already moved past it. The serial S}{=",x in a test below depends on that.
    while (at < line.size() && line[at] != '}') {
      // The pattern is anchored at the start, so it needs a copy that begins at the current label.
      const std::string rest = line.substr(at);
      if (!std::regex_search(rest, match, kLabelName)) {
        ADD_FAILURE() << "bad label in: " << line;
        // Gives up on the line, since the position would not advance and the loop would never end.
        return sample;
      }
      // The match includes the equals sign and the opening quote, so the last two characters are
      // dropped: device=" gives device.
      const std::string key = match.str().substr(0, match.length() - 2);
      at += match.length();
      EXPECT_EQ(sample.Labels.count(key), 0u) << "label twice: " << line;
      sample.Labels[key] = ReadLabelValue(line, at);
      if (at < line.size() && line[at] == ',') ++at;
    }
    ++at;
  }
  EXPECT_LT(at, line.size()) << line;
  EXPECT_EQ(line[at], ' ') << line;
  const std::string value = line.substr(at + 1);
  // Only an optional minus sign and digits may follow the space, so a fraction, an exponent or a
  // trailing timestamp fails.
  EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]+"))) << line;
  sample.Value = std::stoll(value);
  return sample;
}

// Parses and checks the rules every scraper relies on.
Exposition Parse(const std::string& text) {
  Exposition exposition;
  // Checked here because getline below would accept a last line without its line feed.
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  std::istringstream lines(text);
  std::string line;
  std::string family;  // the family whose samples may follow
  std::set<std::string> finished;
  // The key leaves out the value, so the same name and labels with two different values still
  // count as a duplicate.
  std::set<std::pair<std::string, LabelSet>> series;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, std::regex("# (HELP|TYPE) (\\S+) (.+)"))) {
      auto& table = match[1] == "HELP" ? exposition.Help : exposition.Type;
      EXPECT_EQ(table.count(match[2]), 0u) << "twice: " << line;
      table[match[2]] = match[3];
      // The TYPE line after a family's HELP changes nothing; a new name closes the family before
      // it. After families a and b, a bare sample of a fails because b is current, and a second
      // header for a makes it current again but leaves it in the finished set, so its samples fail
      // too.
      if (match[2] != family) {
        if (!family.empty()) finished.insert(family);
        family = match[2];
      }
      continue;
    }
    EXPECT_NE(line.rfind('#', 0), 0u) << "unexpected comment: " << line;
    const Sample sample = ParseSample(line);
    EXPECT_EQ(sample.Name, family) << "sample outside its family: " << line;
    EXPECT_EQ(finished.count(sample.Name), 0u) << "family continued after another: " << line;
    EXPECT_TRUE(series.insert({sample.Name, sample.Labels}).second) << "duplicate series: " << line;
    exposition.Samples.push_back(sample);
  }
  for (const auto& [name, type] : exposition.Type) {
    SCOPED_TRACE(name);
    EXPECT_EQ(exposition.Help.count(name), 1u);
    EXPECT_TRUE(std::regex_match(name, std::regex("ovixsmart_[a-z_]+")));
    EXPECT_TRUE(type == "gauge" || type == "counter");
    // Works both ways: a counter without the suffix fails, and so does a gauge with it.
    EXPECT_EQ(type == "counter", name.ends_with("_total")) << "_total is for counters only";
  }
  // The loop above starts from the TYPE lines, so a sample whose family has none is caught here.
  for (const Sample& sample : exposition.Samples) EXPECT_EQ(exposition.Type.count(sample.Name), 1u) << sample.Name;
  return exposition;
}

// For series of 0 and 1 this counts the ones. No samples also give 0, so a test expecting 0 should
// first make sure that the series exist.
long long Sum(const std::vector<Sample>& samples) {
  long long sum = 0;
  for (const Sample& sample : samples) sum += sample.Value;
  return sum;
}

TEST(Metrics, SampleDrivesReadBack) {
  const ToolRun run = RunOvixSmart({"--sample", "metrics"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Exposition m = Parse(run.Out);

  // Five ATA drives and two NVMe drives.
  EXPECT_EQ(m.Value("ovixsmart_drives", {}), 7);
  EXPECT_EQ(m.Find("ovixsmart_drive_info", {}).size(), 7u);
  const std::vector<Sample> info = m.Find("ovixsmart_drive_info", {{"device", "1"}});
  ASSERT_EQ(info.size(), 1u);
  // Compares the whole label set, so an additional label fails as well as a wrong one.
  EXPECT_EQ(info[0].Labels,
            (LabelSet{{"device", "1"}, {"model", "KESTREL KD1603JA"}, {"serial", "S0VKJ1RP402157"}, {"firmware", "KA100-12"}}));
  EXPECT_EQ(Sum(m.Find("ovixsmart_drive_readable", {})), 7);
  EXPECT_EQ(m.Value("ovixsmart_health", {{"device", "nvme1"}}), 1);
  // Picks the drive by its serial label. The expected value is above 100, so the figure must not
  // be capped there.
  EXPECT_EQ(m.Value("ovixsmart_nvme_percentage_used", {{"serial", "LX3002560091877"}}), 104);

  EXPECT_EQ(m.Value("ovixsmart_temperature_celsius", {{"device", "0"}}), 36);
  // A drive without a temperature must have no series at all; a 0 would read as a real
  // temperature.
  EXPECT_TRUE(m.Find("ovixsmart_temperature_celsius", {{"device", "4"}}).empty()) << "drive 4 reports none";
  EXPECT_EQ(m.Value("ovixsmart_logged_errors_total", {{"device", "2"}}), 47);

  const LabelSet temperature = {{"device", "1"}, {"attribute_id", "194"}, {"attribute_name", "Temperature Centigrade"}};
  EXPECT_EQ(m.Value("ovixsmart_attribute_value", temperature), 97);
  EXPECT_EQ(m.Value("ovixsmart_attribute_worst", temperature), 88);
  EXPECT_EQ(m.Value("ovixsmart_attribute_threshold", {{"device", "1"}, {"attribute_id", "5"}}), 10);
  EXPECT_EQ(m.Value("ovixsmart_attribute_raw", {{"device", "1"}, {"attribute_id", "195"}}), 10248831);
  EXPECT_EQ(m.Find("ovixsmart_attribute_value", {{"device", "1"}}).size(), 19u);
}

TEST(Metrics, TestSeriesMarkTheFailingDriveOnly) {
  // Without a warning limit of the user's nothing is marked below one.
  const Exposition unmarked = Parse(RunOvixSmart({"--sample", "metrics"}).Out);
  // With no limit set, the series are left out entirely and not reported as 0.
  EXPECT_TRUE(unmarked.Find("ovixsmart_attribute_below_warning_limit", {}).empty());
  EXPECT_EQ(unmarked.Value("ovixsmart_health", {{"device", "2"}}), 2);

  const ToolRun run = RunOvixSmart({"--sample", "--warning-limit", "90", "metrics"});
  const Exposition m = Parse(run.Out);
  // Drive 2 is failing: attribute 5 is below its threshold, nine are below the warning limit.
  EXPECT_EQ(m.Value("ovixsmart_attribute_below_threshold", {{"device", "2"}, {"attribute_id", "5"}}), 1);
  EXPECT_EQ(Sum(m.Find("ovixsmart_attribute_below_threshold", {{"device", "2"}})), 1);
  EXPECT_EQ(Sum(m.Find("ovixsmart_attribute_below_warning_limit", {{"device", "2"}})), 9);
  // This attribute has a series with the value 0, which shows that the limit marks some attributes
  // of the drive and not all of them.
  EXPECT_EQ(m.Value("ovixsmart_attribute_below_warning_limit", {{"device", "2"}, {"attribute_id", "3"}}), 0);
  for (const char* healthy : {"0", "1", "3", "4"}) {
    SCOPED_TRACE(healthy);
    // Needed because the sum in the next check would also be 0 if the drive had no series.
    EXPECT_FALSE(m.Find("ovixsmart_attribute_below_threshold", {{"device", healthy}}).empty());
    EXPECT_EQ(Sum(m.Find("ovixsmart_attribute_below_threshold", {{"device", healthy}})), 0);
    EXPECT_EQ(Sum(m.Find("ovixsmart_attribute_below_warning_limit", {{"device", healthy}})), 0);
  }
}

// An IDENTIFY sector with the given texts (ATA strings: first character in each word's high byte).
std::string IdentifySector(const std::string& model, const std::string& serial) {
  // Words that are not set below stay zero.
  unsigned char sector[512] = {};
  const auto put = [&](int firstWord, int words, const std::string& text) {
    for (int i = 0; i < 2 * words; ++i) {
      // Short text is padded with spaces, and text longer than the field is cut off.
      const char c = i < static_cast<int>(text.size()) ? text[i] : ' ';
      // Flipping the lowest bit of i swaps the two bytes of each word. For the serial at word 10,
      // the first character goes to byte 21 and the second to byte 20.
      sector[2 * firstWord + (i ^ 1)] = static_cast<unsigned char>(c);
    }
  };
  put(10, 10, serial);
  put(23, 4, "F1");
  put(27, 20, model);
  return HexSector(sector);
}

TEST(Metrics, HostileDriveStringsAreEscapedAndRepeatedIdsGiveNoDuplicateSeries) {
  TempDir drives;
  const std::string model = "A\"B\\C\nD\xE9";  // quote, backslash, newline, a Latin-1 byte
  // The strings are inside the hex sector, so their quotes and line feed need no JSON escaping.
  // Attribute 5 appears twice with different values, which would give two series with the same
  // labels if both were printed.
  WriteFileBytes(drives.File("0.json"), R"({"identify_sector": ")" + IdentifySector(model, "S}{=\",x") + R"(",
      "attributes": [ {"id": 5, "value": 100, "worst": 100, "threshold": 10},
                      {"id": 5, "value": 4, "worst": 4, "threshold": 10} ] })");
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "metrics"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Exposition m = Parse(run.Out);

  const std::vector<Sample> info = m.Find("ovixsmart_drive_info", {{"device", "0"}});
  ASSERT_EQ(info.size(), 1u);
  // Parse has already undone the label escaping, so what remains is the terminal form: the
  // backslash doubled, the line feed as \x0A, and the byte E9 as a UTF-8 letter.
  EXPECT_EQ(info[0].Labels.at("model"), "A\"B\\\\C\\x0AD\xC3\xA9") << "shown as a terminal shows it";
  EXPECT_EQ(info[0].Labels.at("serial"), "S}{=\",x");
  // Requires exactly one series for the repeated id, without fixing which of the two entries
  // supplies its value.
  EXPECT_EQ(m.Find("ovixsmart_attribute_value", {{"attribute_id", "5"}}).size(), 1u);
}

TEST(Metrics, OutputFileIsReplacedWhole) {
  TempDir dir;
  const std::string target = dir.File("ovixsmart.prom");
  // Old content that must be gone afterwards; output appended to it would fail the comparison at
  // the end.
  WriteFileBytes(target, "stale\n");
  const ToolRun run = RunOvixSmart({"--sample", "metrics", "-o", target});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  // A dash as the file name sends the same text to standard output, so the file must equal it byte
  // for byte.
  EXPECT_EQ(ReadFileBytes(target), RunOvixSmart({"--sample", "metrics", "-o", "-"}).Out);
}

}  // namespace
}  // namespace ovix::testing
