// A drive-reported text (the serial number) made safe to use as one component of a file name.
#pragma once

#include <string>

// Path separators and control characters become '_'; "." and ".." become "_" and "__".
// Every other text, the empty one included, is returned unchanged.
std::string SafeFileNameComponent(const std::string& text);
