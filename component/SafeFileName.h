// A drive-reported text (the serial number) made safe to use as one component of a file name.
#pragma once

#include <string>

// Path separators and control characters become '_'; "." and ".." become "_" and "__". Built for
// Windows, the result is also made Windows-safe (below). Every other text, the empty one
// included, is returned unchanged.
std::string SafeFileNameComponent(const std::string& text);

// What Windows refuses or reads otherwise in a name, made safe: each of < > : " / \ | ? * becomes
// '_', trailing dots and spaces become '_', and a device name (CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, also followed by spaces or an extension, in any case) gets a leading '_'. Every other
// text is returned unchanged.
std::string WindowsSafeFileNameComponent(const std::string& text);
