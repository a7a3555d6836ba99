// Malformed drive profiles and blobs: each is refused with a message naming the file and the
// problem, and the drive set in use before stays in use.
#include <gtest/gtest.h>

#include "../winapi/SmartCalls.h"
#include "AtaSectors.h"
#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

// Separate declared and actual sizes allow a header that promises more than follows:
// Record("IDFY", 512, 100) is an 8-byte header and 100 bytes of payload. The length is stored high
// byte first, and the filler is nonzero.
std::string Record(const std::string& tag, std::uint32_t declared, std::size_t actual) {
  return tag + std::string{char(declared >> 24), char(declared >> 16), char(declared >> 8), char(declared)} +
         std::string(actual, '\x11');
}
// A record whose length is true takes 8 + size bytes. After Record("IDFY", 512) the next record
// therefore starts at byte 520, the offset several expected messages name.
std::string Record(const std::string& tag, std::uint32_t size) { return Record(tag, size, size); }

// Every entry has the same id, so the count is the only thing that can be refused. Attributes(30)
// is accepted further down, which also shows that repeated ids are allowed.
std::string Attributes(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::string(R"({"id": 1})");
  return R"({"attributes": [)" + list + "]}";
}

// An empty object is a valid entry, so 5 of them load and 6 are refused for their number alone.
std::string ErrorEntries(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += i ? ",{}" : "{}";
  return R"({"error_log": {"entries": [)" + list + "]}}";
}

// An array of `count` zeros under one key: longer than any a profile has.
std::string LongArray(int count) {
  // Zeros are the wrong type for "fail", which takes names. The table still expects the message
  // about length, so the bound on arrays has to act before the entries are checked.
  std::string list;
  for (int i = 0; i < count; ++i) list += i ? ",0" : "0";
  return R"({"fail": [)" + list + "]}";
}

// One 512-byte sector in hex. Rows cut or extend it to miss the length by little: substr(2) leaves
// 1022 digits, adding "00" gives 1026, and substr(1) with "g" keeps 1024 but spoils the last one.
// It must stay above kCases, because both are built at start-up in the order they are defined.
const std::string kZeroHex(1024, '0');

struct Case {
  // The extension decides how the contents are read: .json as a profile, .skdump as a blob of
  // records.
  const char* fileName;
  // A std::string and not a C string, because the record headers contain zero bytes that would end
  // a C string early.
  std::string contents;
  const char* problem;  // must appear in the message, after the file's name
};

// Each row breaks one rule, so that its message can have only one cause. Numeric rows mostly sit
// one step past a limit: 281474976710656 is 2^48, one more than a 48-bit raw value holds, and 41
// characters is one more than the model field takes. When a limit changes, its row here and the
// matching value in kAtLimit have to change together.
const Case kCases[] = {
    {"1.json", R"({"model": "X",})", "parse error at line 1"},
    {"1.json", "", "parse error"},
    {"1.json", "[]", "must be a JSON object, found array"},
    {"1.json", R"({"modle": "X"})", R"(unknown key "modle")"},
    {"1.json", R"({"attributes": [{"id": 1, "thresh": 2}]})", R"(attributes[0]: unknown key "thresh")"},
    {"1.json", R"({"error_log": {"entries": [{"error": {"hour": 1}}]}})",
     R"(error_log.entries[0].error: unknown key "hour")"},
    {"1.json", R"({"self_test": {"reads": 1, "rsult": 0}})", R"(self_test: unknown key "rsult")"},
    {"1.json", R"({"model": 5})", "model: expected a string, found number"},
    {"1.json", R"({"smart_enabled": "yes"})", "smart_enabled: expected true or false, found string"},
    {"1.json", R"({"revision": "16"})", "revision: expected an integer, found string"},
    {"1.json", R"({"attributes": {}})", "attributes: expected an array, found object"},
    {"1.json", R"({"error_log": []})", "error_log: expected an object, found array"},
    {"1.json", R"({"attributes": [{}, {}, {}, {"id": 1, "value": 300}]})",
     "attributes[3].value: 300 is out of range 0..255"},
    {"1.json", R"({"attributes": [{"raw": 281474976710656}]})",
     "attributes[0].raw: 281474976710656 is out of range 0..281474976710655"},
    {"1.json", R"({"attributes": [{"flags": 65536}]})", "attributes[0].flags: 65536 is out of range 0..65535"},
    {"1.json", R"({"revision": -1})", "revision: -1 is out of range 0..65535"},
    {"1.json", R"({"offline_time": 1.5})", "offline_time: 1.5 is not a whole number"},
    {"1.json", R"({"offline_status": 256})", "offline_status: 256 is out of range 0..255"},
    {"1.json", R"({"smart_capability": 65536})", "smart_capability: 65536 is out of range 0..65535"},
    {"1.json", R"({"error_log": {"entries": [{"commands": [{}, {"timestamp_ms": 4294967296}]}]}})",
     "error_log.entries[0].commands[1].timestamp_ms: 4294967296 is out of range 0..4294967295"},
    {"1.json", R"({"error_log": {"entries": [{"error": {"hours": 65536}}]}})",
     "error_log.entries[0].error.hours: 65536 is out of range 0..65535"},
    {"1.json", R"({"error_log": {"error_count": 65536}})", "error_log.error_count: 65536 is out of range 0..65535"},
    {"1.json", R"({"self_test": {"result": 16}})", "self_test.result: 16 is out of range 0..15"},
    {"1.json", R"({"self_test": {"reads": 65536}})", "self_test.reads: 65536 is out of range 0..65535"},
    {"1.json", Attributes(31), "attributes: 31 entries, at most 30 allowed"},
    {"1.json", ErrorEntries(6), "error_log.entries: 6 entries, at most 5 allowed"},
    {"1.json", R"({"error_log": {"entries": [{"commands": [{}, {}, {}, {}, {}, {}]}]}})",
     "error_log.entries[0].commands: 6 entries, at most 5 allowed"},
    {"1.json", R"({"model": "01234567890123456789012345678901234567890"})", "model: 41 characters, at most 40 allowed"},
    {"1.json", R"({"serial": "012345678901234567890"})", "serial: 21 characters, at most 20 allowed"},
    {"1.json", R"({"firmware": "012345678"})", "firmware: 9 characters, at most 8 allowed"},
    {"1.json", R"({"data_sector": ")" + kZeroHex.substr(2) + "\"}",
     "data_sector: expected 1024 hex digits, found 1022"},
    {"1.json", R"({"identify_sector": ")" + kZeroHex + "00\"}",
     "identify_sector: expected 1024 hex digits, found 1026"},
    {"1.json", R"({"threshold_sector": ")" + kZeroHex.substr(1) + "g\"}",
     R"(threshold_sector: "g" at hex digit 1024 is not a hex digit)"},
    {"1.json", R"({"error_log_sector": 0})", "error_log_sector: expected a string, found number"},
    {"1.json", R"({"logs": []})", "logs: expected an object, found array"},
    {"1.json", R"({"logs": {"6": ")" + kZeroHex + "\"}}", R"(logs: a log address is two hex digits ("07"), found "6")"},
    {"1.json", R"({"logs": {"01": ")" + kZeroHex + "\"}}",
     "logs.01: the summary error log is given by error_log or error_log_sector"},
    {"1.json", R"({"logs": {"07": ")" + kZeroHex + "00\"}}",
     "logs.07: expected whole pages of 1024 hex digits (1 to 255 pages), found 1026 hex digits"},
    {"1.json", R"({"logs": {"07": ""}})", "logs.07: expected whole pages of 1024 hex digits (1 to 255 pages), found 0 hex digits"},
    {"1.json", R"({"status": "broken"})", R"(status: "broken" is not one of ok, failing)"},
    {"1.json", R"({"power_mode": "dozing"})", R"(power_mode: "dozing" is not one of active, idle, standby, sleep)"},
    {"1.json", R"({"power_mode": 0})", "power_mode: expected a string, found number"},
    {"1.json", R"({"fail": ["open", "explode"]})",
     R"(fail[1]: "explode" is not one of open, identify, status, enable)"},
    {"1.json", R"({"fail": "open"})", "fail: expected an array, found string"},
    {"1.skdump", Record("IDFY", 512, 100), R"(record "IDFY" of 512 bytes is truncated at byte 0)"},
    {"1.skdump", Record("IDFY", 512) + "SMD", "truncated record header at byte 520"},
    {"1.skdump", Record("IDFY", 512) + Record("SMDT", 4096, 3),
     R"(record "SMDT" of 4096 bytes is truncated at byte 520)"},
    {"1.skdump", Record("IDFY", 500), R"(record "IDFY" has 500 bytes, expected 512)"},
    {"1.skdump", Record("IDFY", 512) + Record("SMST", 2), R"(record "SMST" has 2 bytes, expected 4)"},
    {"1.skdump", Record("IDFY", 512) + Record("SMTH", 511), R"(record "SMTH" has 511 bytes, expected 512)"},
    {"1.skdump", Record("IDFY", 512) + Record("IDFY", 512), R"(record "IDFY" appears twice at byte 520)"},
    {"1.skdump", Record("SMST", 4) + Record("SMDT", 512), R"(no "IDFY" record)"},
    {"1.skdump", "", R"(no "IDFY" record)"},
    // Bounds the JSON reader does not set by itself.
    {"1.json", std::string(17, '[') + "0" + std::string(17, ']'), "nested deeper than 16 levels"},
    {"1.json", R"({"error_log": {"entries": [{"commands": [{"dc": [[[[[[[[[[[0]]]]]]]]]]]}]}]}})",
     "nested deeper than 16 levels"},
    {"1.json", LongArray(1025), "an array of more than 1024 entries"},
    {"1.json", R"({"revision": 1e999})", "number overflow parsing '1e999'"},
    {"1.json", R"({"model": "A", "serial": "S", "model": "B"})", R"(key "model" appears twice in one object)"},
    {"1.json", R"({"attributes": [{"id": 1, "value": 2, "value": 3}]})", R"(key "value" appears twice in one object)"},
    {"1.json", std::string(1024 * 1024 + 1, ' '), "1048577 bytes, more than the 1048576 a drive file may have"},
    {"1.skdump", Record("IDFY", 512) + Record("XXXX", 1024 * 1024), "bytes, more than the 1048576"},
    // A drive's text is single-byte; the message quotes no raw byte of the file.
    {"1.json", R"({"model": "\u0100"})", "model: character 1 is beyond U+00FF"},
    {"1.json", "{\"model\": \"\x9B[2J\"}", "last read: '\"\\x9B'"},
    {"1.json", "{\"model\": \xC2\x9B}", "last read: '\"model\": \\xC2'"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Case; without it a failing row would be printed as raw bytes. The contents are left out because
// some are binary or larger than a mebibyte.
void PrintTo(const Case& c, std::ostream* os) { *os << c.fileName << " expecting \"" << c.problem << "\""; }

class MalformedDriveFiles : public ::testing::TestWithParam<Case> {};

TEST_P(MalformedDriveFiles, AreRefusedByNameAndKeepThePreviousSet) {
  const Case& c = GetParam();
  // Declared first and kept to the end of the test, because the checks after the refusal still
  // read from this set.
  SimulatedDriveSet previous;
  previous.Add("0.json", R"({"model": "PREVIOUS"})");
  previous.Use();

  SimulatedDriveSet broken;
  // Good files on both sides of the bad one show that a single bad file refuses the whole folder,
  // and that the drives around it are not taken up on their own.
  broken.Add("0.json", R"({"model": "FINE"})");
  broken.Add(c.fileName, c.contents);
  broken.Add("2.json", R"({"model": "ALSO FINE"})");
  const std::string file = broken.Path() + "/" + c.fileName;
  try {
    platform::UseSimulatedDrives(broken.Path());
    // Cut to 200 characters because the size-limit rows are over a mebibyte long.
    FAIL() << "accepted: " << c.contents.substr(0, 200);
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // The message has to start with the full path of the bad file, so blaming 0.json or 2.json
    // fails here even if the problem text is right.
    EXPECT_TRUE(message.starts_with(file + ": ")) << message;
    // A substring is enough, so rows can quote just the telling part, such as "parse error", and
    // leave out wording that comes from the JSON reader.
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
  }

  // The path is opened only after the refusal, so it shows which set is in use now. Had the broken
  // folder been taken up even in part, drive 0 would answer "FINE".
  const OpenedDevice device("\\\\.\\PhysicalDrive0");
  ASSERT_TRUE(device.IsOpen());
  const auto identify =
      platform::FromSector<platform::AtaIdentifySector>(SendData(device.Get(), IdentifyRegisters()).Sector());
  // The raw bytes are compared, eight of them, so neither swapping nor trimming of the padding is
  // needed.
  EXPECT_EQ(std::string(identify.Model, 8), "RPVEOISU");  // "PREVIOUS" in ATA byte order
  // The previous set has one drive, while the broken folder holds three files; a second drive here
  // would have to come from the refused folder.
  EXPECT_FALSE(OpenedDevice("\\\\.\\PhysicalDrive1").IsOpen());
}

// Each row becomes a test of its own, named by its index in the table, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, MalformedDriveFiles, ::testing::ValuesIn(kCases));

// The counterpart to the table above: values exactly at a limit must load, which catches a bound
// that is one too strict.
TEST(WellFormedDriveFiles, LimitsThemselvesAreAccepted) {
  // 281474976710655 is 2^48 - 1, the largest raw value. The last profile has three escapes and 37
  // letters, 40 characters in all; two of the escapes take two bytes each in UTF-8, so the model
  // limit must count characters and not bytes. It also shows that U+00FF is still allowed, where
  // the table refuses U+0100.
  const std::string kAtLimit[] = {
      Attributes(30),
      ErrorEntries(5),
      R"({"model": "0123456789012345678901234567890123456789", "serial": "01234567890123456789", "firmware": "01234567"})",
      R"({"attributes": [{"id": 255, "flags": 65535, "value": 255, "worst": 255, "raw": 281474976710655, "threshold": 255}],
          "revision": 65535, "offline_time": 65535, "smart_capability": 65535, "self_test": {"reads": 65535, "result": 15},
          "error_log": {"version": 255, "index": 255, "error_count": 65535, "entries": [{"commands": [{"timestamp_ms": 4294967295}],
          "error": {"hours": 65535, "state": 255}}]}})",
      R"({"fail": [], "attributes": [], "error_log": {}, "self_test": {}, "status": "failing", "smart_enabled": false})",
      "{}",
      R"({"model": "\u00ff\u009b\u001b)" + std::string(37, 'x') + R"(", "serial": "\u00e9"})",
  };
  for (const std::string& profile : kAtLimit) {
    // A new set for each profile, so that the profiles do not pile up in one folder.
    SimulatedDriveSet set;
    set.Add("0.json", profile);
    // The profile is added to the failure text because the loop has no other label for the entry
    // that was refused.
    EXPECT_NO_THROW(set.Use()) << profile;
  }
}

}  // namespace
