// File helpers of the tool: read whole, replace atomically.
#include "FileOutput.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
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
  // An empty file inserts no characters, which sets failbit on the string stream; str() still
  // returns the empty string, so that is no error here.
  contents << in.rdbuf();
  return contents.str();
}

std::string ReadBoundedFile(const std::string& path, std::size_t maxBytes, const std::string& what) {
  const auto tooLarge = [&](const std::string& size) {
    return CliError(kExitFile, "the " + what + " " + path + " is " + size + ", more than a " + what + " can be (" +
                                   std::to_string(maxBytes) + " bytes)");
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path, errno);
  // The size known before reading refuses a large file at once; the bounded read below also
  // catches one that grows meanwhile, or a size the system does not tell.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // On failure file_size returns the largest uintmax_t, so the error is tested first; otherwise a
  // file of unknown size would be refused here instead of going on to the bounded read.
  if (!error && size > maxBytes) throw tooLarge(std::to_string(size) + " bytes");
  // One byte over the limit tells a full file from an oversized one: with maxBytes 4, four bytes
  // read are accepted and a fifth is refused.
  std::string contents(maxBytes + 1, '\0');
  in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
  // A file shorter than the buffer sets eofbit and failbit, so only badbit counts as a failed
  // read.
  if (in.bad()) Fail("cannot read", path, errno);
  contents.resize(static_cast<std::size_t>(in.gcount()));
  if (contents.size() > maxBytes) throw tooLarge("more than " + std::to_string(maxBytes) + " bytes");
  return contents;
}

void ReplaceFileAtomically(const std::string& path, const std::string& contents) {
  errno = 0;
  try {
    // Exceptions other than EStreamError pass through without becoming a CliError.
    SaveBytesToFile(path, contents);
  } catch (const EStreamError& error) {
    throw CliError(kExitFile, DescribeFileError(error));
  }
}

}  // namespace ovix::cli
