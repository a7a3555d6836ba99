// File helpers of the tool: read whole, replace atomically.
#include "FileOutput.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ExitCodes.h"
#include "SysUtils.h"

namespace ovix::cli {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw CliError(kExitFile, what + " " + path + ": " + std::strerror(error));
}

}  // namespace

std::string DescribeFileError(const Exception& error) {
  const auto* stream = dynamic_cast<const EStreamError*>(&error);
  if (stream == nullptr || stream->SystemReason().empty()) return error.what();
  return std::string(error.what()) + ": " + stream->SystemReason();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path, errno);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void ReplaceFileAtomically(const std::string& path, const std::string& contents) {
  try {
    SaveBytesToFile(path, contents);
  } catch (const EStreamError& error) {
    throw CliError(kExitFile, DescribeFileError(error));
  }
}

}  // namespace ovix::cli
