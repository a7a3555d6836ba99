// The desktop shell's "open this" call: ShellExecuteExA with its SHELLEXECUTEINFOA record. Only
// web addresses are opened: on Linux by the desktop's opener program, on Windows by shell32's own
// ShellExecuteExA.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "WinApi.h"

using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HKEY = HANDLE;

constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040u;
constexpr int SW_SHOW = 5;

// hInstApp after the call: greater than 32 on success, otherwise one of these.
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

// Field by field as the shell defines the record; the size follows from the platform's pointer
// width (60 bytes with 32-bit pointers, 112 with 64-bit ones), and callers pass sizeof of it.
struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;        // null or "open"
  LPCSTR lpFile;        // the address to open
  LPCSTR lpParameters;  // not used for addresses
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;   // out: result code
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;         // also the monitor, depending on fMask
  HANDLE hProcess;      // out: never set here, so there is nothing to close
};
static_assert(sizeof(void*) != 4 || sizeof(SHELLEXECUTEINFOA) == 60);
static_assert(sizeof(void*) != 8 || sizeof(SHELLEXECUTEINFOA) == 112);

// Opens lpFile when it is an http or https address without blanks or control characters (see
// WebAddress.h): on Linux by starting the desktop's opener ("xdg-open") directly, with the address
// as its one argument, no shell involved and nothing waited for; on Windows through shell32 with
// the "open" verb, whose hInstApp and error are passed back. Anything else is refused: FALSE, GetLastError
// ERROR_ACCESS_DENIED and hInstApp SE_ERR_ACCESSDENIED. A record of the wrong size or a null
// record gives FALSE with ERROR_INVALID_PARAMETER; a missing opener FALSE with
// ERROR_NO_ASSOCIATION and SE_ERR_NOASSOC.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo);

namespace ovix::platform {

// Starts `command` (program first: "xdg-open", or "ShellExecuteExA" on Windows); true when it started. Tests install one to see what would
// have been started instead of opening a browser; it is called only for addresses that pass.
using ShellLauncher = std::function<bool(const SHELLEXECUTEINFOA& info, const std::vector<std::string>& command)>;
// An empty launcher restores the real one.
void SetShellLauncher(ShellLauncher launcher);

}  // namespace ovix::platform
