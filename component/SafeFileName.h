// A drive-reported text (the serial number) made safe, and kept distinct, as one component of a
// file name.
#pragma once

#include <optional>
#include <string>

// The two sets of file-name rules: POSIX systems refuse only '/' (and the names "." and ".."),
// Windows also refuses < > : " \ | ? *, drops trailing dots and spaces, and reads CON, PRN, AUX,
// NUL, COM0-COM9 and LPT0-LPT9 (also followed by spaces or an extension, in any case) as devices.
enum class FileNameRules { Posix, Windows };

// The rules of the system this is built for.
constexpr FileNameRules kBuildFileNameRules =
#ifdef _WIN32
    FileNameRules::Windows;
#else
    FileNameRules::Posix;
#endif

// True for a text that names a file as it is: printable ASCII without '%', '/' and '\', not "."
// or "..", and under the Windows rules nothing else Windows refuses or reads otherwise. The empty
// text is ordinary.
bool IsOrdinaryFileNameText(const std::string& text, FileNameRules rules);

// An ordinary text is returned unchanged. Any other text is percent-encoded: every byte other
// than a letter, a digit, '-' or '_' becomes %XX (upper-case hexadecimal), and when that leaves
// no '%' (a Windows device name) the first byte is encoded too. An ordinary text never holds '%'
// and an encoded one always does, so two different texts never give the same name, and the name
// holds no control character, no byte above 0x7E and nothing either system refuses.
std::string SafeFileNameComponent(const std::string& text, FileNameRules rules);
inline std::string SafeFileNameComponent(const std::string& text) {
  return SafeFileNameComponent(text, kBuildFileNameRules);
}

// The text a name made by SafeFileNameComponent stands for; nullopt for a name it cannot have
// made (a '%' not followed by two upper-case hexadecimal digits).
std::optional<std::string> TextOfSafeFileNameComponent(const std::string& name);
