// The demo's command line: where the drives come from, the web page address, and a drive to
// select at start (for screenshots).
#pragma once

#include <string>
#include <vector>

#include "DemoSettings.h"

enum class DriveSource { System, Samples, Folder };

struct DemoOptions {
  DriveSource Drives = DriveSource::System;
  std::string DrivesFolder;  // with DriveSource::Folder
  std::string WebPageAddress = kDefaultWebPageAddress;
  int SelectDrive = -1;  // -1: select nothing
  bool ShowHelp = false;
};

// Throws std::invalid_argument naming the offending argument.
DemoOptions ParseDemoOptions(const std::vector<std::string>& arguments);
bool AsksForHelp(const std::vector<std::string>& arguments);
std::string DemoUsage(const std::string& program);

// The bundled sample drives: beside the program, in its share folder, or in the source tree it
// was built from, whichever exists first. Throws std::runtime_error listing where it looked.
std::string FindSampleDrives(const std::string& executablePath);

// Switches the platform to the chosen drives; throws std::runtime_error with the platform's
// message when a folder cannot be used.
void UseDriveSource(const DemoOptions& options, const std::string& executablePath);
