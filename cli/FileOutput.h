// Whole-file reads and atomic replacement for the files the tool writes itself.
#pragma once

#include <string>

namespace ovix::cli {

// Throws CliError (status 5) naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Writes a temporary file in the target's folder and renames it over the target, so a reader
// (node_exporter's textfile collector) sees the old file or the new one, never a part. The file
// gets the usual permissions (0666 less the umask). Throws CliError (status 5) naming the file;
// the target is then untouched.
void ReplaceFileAtomically(const std::string& path, const std::string& contents);

}  // namespace ovix::cli
