// Whole-file reads and atomic replacement for the files the tool writes itself.
#pragma once

#include <cstddef>
#include <string>

class Exception;

namespace ovix::cli {

// The framework's text of a file error as it is, then the system's reason when it gave one:
// "Cannot create file /x/report.txt: No such file or directory".
std::string DescribeFileError(const Exception& error);

// Throws CliError (status 5) naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The same for a file that cannot be larger than `maxBytes` (a `what`, "last-values file"): a larger
// one is refused, naming it and its size, before more than `maxBytes` + 1 bytes are read. Throws
// CliError (status 5).
std::string ReadBoundedFile(const std::string& path, std::size_t maxBytes, const std::string& what);

// Writes a hidden temporary file in the target's folder and renames it over the target, as the
// component's own files are saved, so a reader (node_exporter's textfile collector) sees the old
// file or the new one, never a part. Throws CliError (status 5) with the framework's message and
// the system's reason where it tells one ("Stream write error: No space left on device"); the
// target is then untouched.
void ReplaceFileAtomically(const std::string& path, const std::string& contents);

}  // namespace ovix::cli
