// The demo's command line, the search for the bundled sample drives, and a drive folder that
// cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "DemoOptions.h"
#include "TestDrives.h"

namespace ovix::testing {
namespace {

// Checks how command-line arguments become a DemoOptions, where the sample drives are looked for,
// and what a malformed drive file raises. The parsing tests hand argument lists straight to the
// parser and start no program. The other two work in a temporary folder that stands in for the
// program's own folder or for the drive folder.
TEST(DemoOptions, ParsesTheOptions) {
  struct Case {
    std::vector<std::string> Arguments;
    DriveSource Drives;
    std::string Folder;
    std::string Address;
    int Select;
  };
  // Without --select the drive number is -1, a value the command line cannot give since "-1" is
  // refused below. An empty --url value stays empty and does not fall back to the default address.
  const Case kCases[] = {
      {{}, DriveSource::System, "", kDefaultWebPageAddress, -1},
      {{"--sample"}, DriveSource::Samples, "", kDefaultWebPageAddress, -1},
      {{"--drives", "/tmp/d", "--url", "https://x.example/"}, DriveSource::Folder, "/tmp/d", "https://x.example/", -1},
      {{"--url", "", "--select", "3", "--sample"}, DriveSource::Samples, "", "", 3},
  };
  for (const Case& c : kCases) {
    const DemoOptions options = ParseDemoOptions(c.Arguments);
    EXPECT_EQ(options.Drives, c.Drives);
    EXPECT_EQ(options.DrivesFolder, c.Folder);
    EXPECT_EQ(options.WebPageAddress, c.Address);
    EXPECT_EQ(options.SelectDrive, c.Select);
  }
  EXPECT_TRUE(AsksForHelp({"--sample", "-h"}));
  EXPECT_FALSE(AsksForHelp({"--url", "x"}));
}

TEST(DemoOptions, RejectsWhatItDoesNotKnow) {
  // "--sample" and "--drives d" are each valid alone; it is the pair that is refused.
  const std::vector<std::vector<std::string>> kBad = {
      {"--drives"}, {"--url"}, {"--select", "-1"}, {"--select", "two"}, {"--sample", "--drives", "d"}, {"--colour"}, {"x"},
  };
  for (const auto& arguments : kBad) {
    EXPECT_THROW(ParseDemoOptions(arguments), std::invalid_argument) << arguments[0];
  }
}

TEST(SampleDrives, FoundBesideTheProgramFirstThenInTheSourceTree) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string program = dir.File("ovixsmart-demo");
  const std::string fromSource = FindSampleDrives(program);
  EXPECT_TRUE(fs::exists(fs::path(fromSource) / "0-arvane-healthy-253.json")) << fromSource;

  // The empty folder is enough to change the answer: no drive file is put in it.
  fs::create_directories(dir.File("samples/drives"));
  EXPECT_EQ(FindSampleDrives(program), dir.File("samples/drives"));
}

TEST(SampleDrives, AMalformedFolderGivesThePlatformsMessageNamingTheFile) {
  TempDir dir;
  WriteFileBytes(dir.File("0-broken.json"), "{\"model\": ");
  DemoOptions options;
  options.Drives = DriveSource::Folder;
  options.DrivesFolder = dir.Path();
  try {
    UseDriveSource(options, "/nowhere/ovixsmart-demo");
    // Reached when nothing was thrown, which would otherwise pass unnoticed because the check sits
    // in the catch block.
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("0-broken.json"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace ovix::testing
