// The drive database's index: lookups through it give what the whole file gives (the tests' own
// file and the installed drivedb.h, over model strings made from every entry's patterns and near
// misses of them), it round-trips through its file, a damaged or cut index file is refused, and an
// index is not used once a file it was made from has changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DatabaseIndex.h"
#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"
#include "PatternSample.h"
#include "TestDrives.h"

namespace ovix::drivedb {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<IndexedDatabase> IndexedFrom(const LoadedDatabase& loaded) {
  std::optional<DatabaseIndex> index = IndexOf(loaded, "file\n" + loaded.Database.Source);
  if (!index) return nullptr;
  std::string why;
  std::optional<DatabaseIndex> decoded = DecodeIndex(EncodeIndex(*index), why);
  EXPECT_TRUE(decoded.has_value()) << why;
  if (!decoded) return nullptr;
  std::unique_ptr<IndexedDatabase> indexed = IndexedDatabase::Open(std::move(*decoded), why);
  EXPECT_NE(indexed, nullptr) << why;
  return indexed;
}

// Compares one lookup both ways; false (with a failure) on the first difference.
bool SameKnowledge(const DriveDatabase& whole, IndexedDatabase& indexed, const std::string& model,
                   const std::string& firmware) {
  SCOPED_TRACE("model \"" + model + "\" firmware \"" + firmware + "\"");
  const DriveKnowledge expected = LookUpDrive(whole, model, firmware);
  const std::optional<DriveKnowledge> found = indexed.LookUp(model, firmware);
  if (!found) {
    ADD_FAILURE() << "the index could not be used";
    return false;
  }
  if ((expected.Entry == nullptr) != (found->Entry == nullptr) ||
      (expected.Entry != nullptr && expected.Entry->Line != found->Entry->Line)) {
    ADD_FAILURE() << "matched line " << (expected.Entry ? expected.Entry->Line : 0) << " in the whole file, "
                  << (found->Entry ? found->Entry->Line : 0) << " through the index";
    return false;
  }
  EXPECT_EQ(expected.Family(), found->Family());
  for (int id = 0; id < 256; ++id) {
    const auto attribute = static_cast<std::uint8_t>(id);
    if (expected.NameOf(attribute) != found->NameOf(attribute) || !(expected.FormatOf(attribute) == found->FormatOf(attribute))) {
      ADD_FAILURE() << "attribute " << id << " differs";
      return false;
    }
  }
  return true;
}

std::vector<std::string> DatabasesToCompare() {
  std::vector<std::string> files{std::string(OVIX_TEST_FIXTURES) + "/drivedb/test-drivedb.h"};
  // The copy smartctl reads: the updated one where there is one.
  for (const char* installed : {"/var/lib/smartmontools/drivedb/drivedb.h", "/usr/share/smartmontools/drivedb.h"}) {
    if (fs::exists(installed)) {
      files.emplace_back(installed);
      break;
    }
  }
  return files;
}

TEST(DatabaseIndex, LookupsGiveWhatTheWholeFileGives) {
  for (const std::string& file : DatabasesToCompare()) {
    SCOPED_TRACE(file);
    const LoadedDatabase loaded = LoadDriveDatabase(file, std::vector<std::string>{});
    ASSERT_TRUE(loaded.Error.empty()) << loaded.Error;
    const std::unique_ptr<IndexedDatabase> indexed = IndexedFrom(loaded);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->Header().Version, loaded.Database.Version);
    EXPECT_EQ(indexed->Header().Refused.size(), loaded.Database.Refused.size());
    EXPECT_EQ(indexed->Header().Defaults.size(), loaded.Database.Defaults.size());
    int compared = 0;
    int matched = 0;
    for (const DriveEntry& entry : loaded.Database.Drives) {
      for (int branch = 0; branch < 2; ++branch) {
        const std::string model = testing::PatternSample(entry.ModelRegex, branch).Make();
        if (model.empty()) continue;
        const std::string firmware =
            entry.FirmwareRegex.empty() ? "1.0" : testing::PatternSample(entry.FirmwareRegex, 0).Make();
        // The model itself, near misses of it, and another firmware.
        for (const auto& [m, f] : std::vector<std::pair<std::string, std::string>>{
                 {model, firmware}, {model + "X", firmware}, {"Z " + model, firmware}, {model, "NO-SUCH"}}) {
          if (!SameKnowledge(loaded.Database, *indexed, m, f)) return;
          ++compared;
          if (LookUpDrive(loaded.Database, m, f).Entry != nullptr) ++matched;
        }
      }
    }
    ASSERT_TRUE(SameKnowledge(loaded.Database, *indexed, "NO SUCH DRIVE 4711", "1.0"));
    std::printf("%s: %d lookups compared, %d of them matched an entry\n", file.c_str(), compared, matched);
    EXPECT_GT(matched, 0);
  }
}

DatabaseIndex SyntheticIndex() {
  DatabaseIndex index;
  index.SearchKey = "search\n/a/drivedb.h\n/b/drivedb.h";
  index.Considered = {{"/a/drivedb.h", FileIdentity{}},
                      {"/b/drivedb.h", FileIdentity{true, 234401, -5, 1700000000123456789, 42, 7}}};
  index.PassedOver = {"/c/empty.h"};
  index.Source = "/b/drivedb.h";
  index.Version = "7.3/5319";
  index.Default = TextSpan{100, 2000};
  index.Refused = {{12, "model pattern \"(\": unmatched"}};
  index.Entries = {{30, TextSpan{2100, 300}, {"ST", std::string("A\0B", 3)}}, {40, TextSpan{2400, 50}, {}}};
  return index;
}

TEST(DatabaseIndex, RoundTripsThroughItsFile) {
  const DatabaseIndex index = SyntheticIndex();
  std::string why;
  const std::optional<DatabaseIndex> back = DecodeIndex(EncodeIndex(index), why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_EQ(back->SearchKey, index.SearchKey);
  EXPECT_EQ(back->Considered, index.Considered);
  EXPECT_EQ(back->PassedOver, index.PassedOver);
  EXPECT_EQ(back->Source, index.Source);
  EXPECT_EQ(back->Version, index.Version);
  EXPECT_EQ(back->Default.Offset, 100u);
  EXPECT_EQ(back->Default.Length, 2000u);
  ASSERT_EQ(back->Refused.size(), 1u);
  EXPECT_EQ(back->Refused[0].Line, 12);
  EXPECT_EQ(back->Refused[0].Reason, index.Refused[0].Reason);
  ASSERT_EQ(back->Entries.size(), 2u);
  EXPECT_EQ(back->Entries[0].Required, index.Entries[0].Required);
  EXPECT_EQ(back->Entries[1].Line, 40);
  EXPECT_EQ(back->Entries[1].Span.Offset, 2400u);
}

TEST(DatabaseIndex, ADamagedOrCutFileIsRefused) {
  const std::string bytes = EncodeIndex(SyntheticIndex());
  std::string why;
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(DecodeIndex(std::string_view(bytes).substr(0, length), why).has_value()) << "cut at " << length;
  }
  for (std::size_t at = 0; at < bytes.size(); at += 7) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    EXPECT_FALSE(DecodeIndex(damaged, why).has_value()) << "byte " << at << " changed";
  }
  EXPECT_FALSE(DecodeIndex(bytes + "x", why).has_value());
  EXPECT_FALSE(DecodeIndex("OVIXSMART drivedb index 0\n" + bytes.substr(26), why).has_value());
  EXPECT_EQ(why, "not an index of this format");
}

// An index whose file used is not the last one looked at, or whose counts run past the file, is
// refused even with a right checksum.
TEST(DatabaseIndex, ACountPastTheFileIsRefusedWithARightChecksum) {
  DatabaseIndex index = SyntheticIndex();
  index.Source = "/elsewhere.h";
  std::string why;
  EXPECT_FALSE(DecodeIndex(EncodeIndex(index), why).has_value());
  EXPECT_EQ(why, "the file used is not the last one considered");

  index = SyntheticIndex();
  index.Entries.clear();
  std::string bytes = EncodeIndex(index);
  // The entry count is the 8 bytes before the checksum: claim 2^40 entries and sum again.
  bytes.resize(bytes.size() - 16);
  for (int i = 0; i < 8; ++i) bytes.push_back(i == 5 ? 1 : 0);
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((hash >> (8 * i)) & 0xFF));
  EXPECT_FALSE(DecodeIndex(bytes, why).has_value());
  EXPECT_EQ(why, "a count out of range");
}

TEST(DatabaseIndex, IsNotUsedOnceAFileItCameFromChanges) {
  testing::TempDir dir;
  const std::string file = dir.File("db.h");
  const std::string text =
      "{ \"DEFAULT\", \"-\", \"\", \"\", \"-v 9,minutes\" },\n"
      "{ \"Quillon Q7 family\", \"QUILLON Q7[0-9]{3}\", \"\", \"\", \"-v 9,raw48,Q7_Hours\" },\n";
  testing::WriteFileBytes(file, text);
  const LoadedDatabase loaded = LoadDriveDatabase(file, std::vector<std::string>{});
  const std::optional<DatabaseIndex> index = IndexOf(loaded, SearchKeyOf(file, {}));
  ASSERT_TRUE(index.has_value());
  EXPECT_TRUE(StillCurrent(*index));
  std::string why;
  std::unique_ptr<IndexedDatabase> opened = IndexedDatabase::Open(*index, why);
  ASSERT_NE(opened, nullptr) << why;
  const std::optional<DriveKnowledge> q7 = opened->LookUp("QUILLON Q7123", "1");
  ASSERT_TRUE(q7.has_value());
  EXPECT_EQ(q7->NameOf(9), "Q7_Hours");

  // The same length, another family: the entry no longer reads back as the index says.
  std::string changed = text;
  changed.replace(changed.find("Quillon"), 7, "Quellon");
  testing::WriteFileBytes(file, changed);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
  EXPECT_FALSE(StillCurrent(*index));
  EXPECT_EQ(IndexedDatabase::Open(*index, why), nullptr);
  EXPECT_EQ(why, "a database file changed since the index was made");
  // A lookup of a model not read before, through the index opened before the change.
  EXPECT_FALSE(opened->LookUp("QUILLON Q7999", "1").has_value());

  // A file that did not exist then, and does now, changes the search too.
  DatabaseIndex searched = *index;
  searched.Considered.insert(searched.Considered.begin(), ConsideredFile{dir.File("first.h"), FileIdentity{}});
  EXPECT_FALSE(StillCurrent(searched));  // db.h changed
  testing::WriteFileBytes(dir.File("first.h"), "x");
  searched.Considered.back().Identity = IdentityOf(file);
  EXPECT_FALSE(StillCurrent(searched));
  fs::remove(dir.File("first.h"));
  EXPECT_TRUE(StillCurrent(searched));
}

TEST(DatabaseIndex, NoneForTheBuiltInTableOrAFailedLoad) {
  LoadedDatabase builtIn;
  builtIn.Database = BuiltinDriveDatabase();
  EXPECT_FALSE(IndexOf(builtIn, "search").has_value());
  const LoadedDatabase missing = LoadDriveDatabase(std::string("/no/such/drivedb.h"), std::vector<std::string>{});
  EXPECT_FALSE(IndexOf(missing, "file\n/no/such/drivedb.h").has_value());
}

}  // namespace
}  // namespace ovix::drivedb
