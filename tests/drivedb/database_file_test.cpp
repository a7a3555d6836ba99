// Which drive database file is read: the one named, else the first of the search paths that
// exists and holds entries, else the built-in table; and a file that holds no entry.
#include <gtest/gtest.h>

#include "DriveDatabaseFile.h"
#include "TestDrives.h"

namespace ovix::drivedb {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Builds a version entry and one drive entry. The version tells a test which file was loaded, and
// the drive entry is needed because a file with a version alone is not accepted as a database. For
// "named" the loaded Version is "named".
std::string DatabaseText(const std::string& version) {
  return "{ \"VERSION: " + version + "\", \"-\", \"-\", \"\", \"\" },\n"
         "{ \"Family " + version + "\", \"MODEL " + version + "\", \"\", \"\", \"\" },\n";
}

// Each test starts with three valid files, told apart by their versions, and one that holds no
// entry. Names such as missing.h are never written, so they stand for absent files.
class DatabaseSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("named.h"), DatabaseText("named"));
    WriteFileBytes(dir_.File("updated.h"), DatabaseText("updated"));
    WriteFileBytes(dir_.File("packaged.h"), DatabaseText("packaged"));
    // The explicit length keeps the zero byte in the data; built from a plain C string, the text
    // would end after eight bytes.
    WriteFileBytes(dir_.File("noise.h"), std::string("\x89PNG\r\n\x1a\n\x00\x01 not C at all {", 26));
  }
  // Keeps the order of the names, because that order is the search priority, and does not ask
  // whether the files exist.
  std::vector<std::string> Paths(std::initializer_list<const char*> names) const {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(dir_.File(name));
    return paths;
  }
  TempDir dir_;
};

TEST_F(DatabaseSearch, TheNamedFileThenTheUpdatedCopyThenThePackagedOne) {
  struct Case {
    std::optional<std::string> Named;
    // The list does not own its elements. Their array lives as long as cases because the rows are
    // initialized in its declaration; a Case kept beyond that would refer to a dead array.
    std::initializer_list<const char*> Search;
    const char* Version;  // "": the built-in table
  };
  const Case cases[] = {
      {"named.h", {"updated.h", "packaged.h"}, "named"},
      {std::nullopt, {"updated.h", "packaged.h"}, "updated"},
      {std::nullopt, {"missing.h", "packaged.h"}, "packaged"},
      {std::nullopt, {"missing.h", "also-missing.h"}, ""},
      {std::nullopt, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Named.value_or("(none named)") + ", " + std::to_string(c.Search.size()) + " search paths");
    // An absent name must stay nullopt, since that is what makes the loader turn to the search
    // paths.
    const std::optional<std::string> named = c.Named ? std::optional<std::string>(dir_.File(*c.Named)) : std::nullopt;
    const LoadedDatabase loaded = LoadDriveDatabase(named, Paths(c.Search));
    EXPECT_TRUE(loaded.Error.empty()) << loaded.Error;
    // This holds for the rows with missing.h too: a path where no file exists is skipped without
    // being reported as passed over.
    EXPECT_TRUE(loaded.PassedOver.empty());
    EXPECT_EQ(loaded.Database.Version, c.Version);
    // An empty expected version stands for the built-in table, so BuiltIn must be true for exactly
    // those rows.
    EXPECT_EQ(loaded.Database.BuiltIn, std::string(c.Version).empty());
  }
}

// On the search paths a file without entries is no error: it is recorded in PassedOver and the
// search goes on. When nothing follows it, the built-in table is used.
TEST_F(DatabaseSearch, AFileWithoutEntriesOnTheSearchPathsIsPassedOver) {
  const LoadedDatabase loaded = LoadDriveDatabase(std::nullopt, Paths({"noise.h", "packaged.h"}));
  EXPECT_TRUE(loaded.Error.empty());
  EXPECT_EQ(loaded.PassedOver, Paths({"noise.h"}));
  EXPECT_EQ(loaded.Database.Version, "packaged");

  const LoadedDatabase alone = LoadDriveDatabase(std::nullopt, Paths({"noise.h"}));
  EXPECT_EQ(alone.PassedOver, Paths({"noise.h"}));
  EXPECT_TRUE(alone.Database.BuiltIn);
}

// A file named outright gets no such leniency. Although packaged.h is on the search paths and
// valid, the result is an error and the built-in table, not the packaged file.
TEST_F(DatabaseSearch, ANamedFileWithoutEntriesIsAnError) {
  struct Case {
    const char* Name;
    std::string Text;
  };
  const Case cases[] = {
      {"noise.h", ""},  // written in SetUp
      {"empty.h", ""},
      {"version-only.h", "{ \"VERSION: 1\", \"-\", \"-\", \"\", \"\" },"},
      {"all-refused.h", "{ \"Broken\", \"MODEL(\", \"\", \"\", \"\" },"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Writing the empty Text over noise.h would turn this row into a second empty.h.
    if (std::string(c.Name) != "noise.h") WriteFileBytes(dir_.File(c.Name), c.Text);
    const LoadedDatabase loaded = LoadDriveDatabase(dir_.File(c.Name), Paths({"packaged.h"}));
    EXPECT_NE(loaded.Error.find(dir_.File(c.Name) + ": not a drive database"), std::string::npos) << loaded.Error;
    EXPECT_TRUE(loaded.Database.BuiltIn);
  }
  // One DEFAULT entry is a database: it names formats for every drive.
  WriteFileBytes(dir_.File("default-only.h"), "{ \"DEFAULT\", \"-\", \"-\", \"\", \"-v 9,minutes\" },");
  const LoadedDatabase defaults = LoadDriveDatabase(dir_.File("default-only.h"), Paths({}));
  EXPECT_TRUE(defaults.Error.empty()) << defaults.Error;
  EXPECT_FALSE(defaults.Database.BuiltIn);
}

TEST(DatabaseSearchPaths, TheUpdatedCopyComesBeforeThePackagedOne) {
#ifdef _WIN32
  const std::vector<std::string> paths = DatabaseSearchPaths("C:\\Tools");
  // Calling front() on an empty vector is undefined, so the test has to stop here if there are no
  // paths.
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "C:\\Tools\\drivedb.h");
#else
  EXPECT_EQ(DatabaseSearchPaths(""), (std::vector<std::string>{"/var/lib/smartmontools/drivedb/drivedb.h",
                                                                "/usr/share/smartmontools/drivedb.h"}));
#endif
}

}  // namespace
}  // namespace ovix::drivedb
