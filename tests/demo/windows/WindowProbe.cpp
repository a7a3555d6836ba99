// A small program that looks at the demo's window from outside, as another program on the same
// desktop can: it finds the window, reads the list views and the status line through their
// messages (the texts come back through memory in the demo's process), selects drives with the
// list view's selection message and closes the window.
//   window-probe wait TITLE SECONDS   once the window is up, prints
//                                     "window LEFT TOP RIGHT BOTTOM client WIDTH HEIGHT
//                                      screen WIDTH HEIGHT": the window's frame, the size of its
//                                     client area, and the size of the desktop it is on
//   window-probe dump TITLE FINAL     the lists and status line for every drive, as text; leaves
//                                     drive FINAL selected
//   window-probe close TITLE          sends WM_CLOSE
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kWindowClass[] = "OvixSmartContainer";
constexpr std::size_t kTextSize = 1024;

// A block of memory in the demo's process, for the records and texts the messages point to.
class RemoteBlock {
 public:
  explicit RemoteBlock(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    FProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (FProcess != nullptr) FBase = VirtualAllocEx(FProcess, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (FBase == nullptr) {
      std::fprintf(stderr, "window-probe: cannot reach the demo's memory (error %lu)\n", GetLastError());
      std::exit(2);
    }
  }
  ~RemoteBlock() {
    VirtualFreeEx(FProcess, FBase, 0, MEM_RELEASE);
    CloseHandle(FProcess);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  char* Record() const { return static_cast<char*>(FBase); }
  char* Text() const { return static_cast<char*>(FBase) + 512; }
  // Writes the record and empties the text that the next message fills.
  template <typename T>
  void Write(const T& record) const {
    static const char kEmpty[kTextSize] = {};
    WriteProcessMemory(FProcess, FBase, &record, sizeof record, nullptr);
    WriteProcessMemory(FProcess, Text(), kEmpty, sizeof kEmpty, nullptr);
  }
  std::string ReadText() const {
    char text[kTextSize + 1] = {};
    ReadProcessMemory(FProcess, Text(), text, kTextSize, nullptr);
    return text;
  }

 private:
  HANDLE FProcess = nullptr;
  void* FBase = nullptr;
};

HWND FindDemo(const char* title) { return FindWindowA(kWindowClass, title); }

std::vector<HWND> ChildrenOfClass(HWND parent, const char* windowClass) {
  struct Search {
    const char* Class;
    std::vector<HWND> Found;
  } search{windowClass, {}};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char name[64] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, s->Class) == 0) s->Found.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::vector<std::string> Columns(HWND list, const RemoteBlock& block) {
  std::vector<std::string> captions;
  for (int column = 0;; ++column) {
    LVCOLUMNA record{};
    record.mask = LVCF_TEXT;
    record.pszText = block.Text();
    record.cchTextMax = kTextSize;
    block.Write(record);
    if (SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(block.Record())) == FALSE) break;
    captions.push_back(block.ReadText());
  }
  return captions;
}

std::string CellText(HWND list, int row, int column, const RemoteBlock& block) {
  LVITEMA record{};
  record.iSubItem = column;
  record.pszText = block.Text();
  record.cchTextMax = kTextSize;
  block.Write(record);
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(block.Record()));
  return block.ReadText();
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string line;
  for (std::size_t i = 0; i < texts.size(); ++i) line += (i > 0 ? " | " : "") + texts[i];
  return line;
}

void PrintList(const char* name, HWND list, const RemoteBlock& block) {
  const std::vector<std::string> columns = Columns(list, block);
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::printf("%s: %d rows; %s\n", name, rows, Joined(columns).c_str());
  for (int row = 0; row < rows; ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) cells.push_back(CellText(list, row, column, block));
    std::printf("%s\n", Joined(cells).c_str());
  }
}

// The text of a status bar in simple mode: asked for by the simple part's number, or, where the
// bar answers only for its parts (Wine's does), by part 0, which a simple bar shows as its text.
std::string StatusText(HWND bar, const RemoteBlock& block) {
  for (WPARAM part : {WPARAM{SB_SIMPLEID}, WPARAM{0}}) {
    block.Write(0);
    SendMessageA(bar, SB_GETTEXTA, part, reinterpret_cast<LPARAM>(block.Text()));
    const std::string text = block.ReadText();
    if (!text.empty()) return text;
  }
  return "";
}

// What a click on the row does: the row becomes the one selected and focused.
void SelectRow(HWND list, int row, const RemoteBlock& block) {
  LVITEMA record{};
  record.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  record.state = LVIS_SELECTED | LVIS_FOCUSED;
  block.Write(record);
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(block.Record()));
}

int Dump(HWND window, int finalDrive) {
  RemoteBlock block(window);
  HWND drives = nullptr;
  HWND attributes = nullptr;
  for (HWND list : ChildrenOfClass(window, WC_LISTVIEWA)) {
    const std::vector<std::string> columns = Columns(list, block);
    if (!columns.empty() && columns[0] == "Number") drives = list;
    if (!columns.empty() && columns[0] == "ID") attributes = list;
  }
  const std::vector<HWND> bars = ChildrenOfClass(window, STATUSCLASSNAMEA);
  if (drives == nullptr || attributes == nullptr || bars.size() != 1) {
    std::fprintf(stderr, "window-probe: the window lacks its drive list, attribute list or status line\n");
    return 1;
  }
  PrintList("drives", drives, block);
  PrintList("attributes", attributes, block);
  const int count = static_cast<int>(SendMessageA(drives, LVM_GETITEMCOUNT, 0, 0));
  for (int drive = 0; drive < count; ++drive) {
    SelectRow(drives, drive, block);
    std::printf("select drive %d\nstatus: %s\n", drive, StatusText(bars[0], block).c_str());
    PrintList("attributes", attributes, block);
  }
  if (finalDrive >= 0 && finalDrive < count) SelectRow(drives, finalDrive, block);
  // The pointer goes to the desktop's corner, so that no tool tip covers the window.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window-probe wait|dump|close TITLE [SECONDS|FINAL]\n");
    return 2;
  }
  const std::string command = argv[1];
  const char* title = argv[2];
  if (command == "wait") {
    const int tenths = (argc > 3 ? std::atoi(argv[3]) : 30) * 10;
    for (int i = 0; i < tenths; ++i) {
      HWND window = FindDemo(title);
      if (window != nullptr && IsWindowVisible(window)) {
        RECT area{};
        GetWindowRect(window, &area);
        RECT client{};
        GetClientRect(window, &client);
        std::printf("window %ld %ld %ld %ld client %ld %ld screen %d %d\n", area.left, area.top, area.right, area.bottom,
                    client.right, client.bottom, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return 0;
      }
      Sleep(100);
    }
    std::fprintf(stderr, "window-probe: no window \"%s\" appeared\n", title);
    return 1;
  }
  HWND window = FindDemo(title);
  if (window == nullptr) {
    std::fprintf(stderr, "window-probe: no window \"%s\"\n", title);
    return 1;
  }
  if (command == "dump") return Dump(window, argc > 3 ? std::atoi(argv[3]) : -1);
  if (command == "close") return PostMessageA(window, WM_CLOSE, 0, 0) != FALSE ? 0 : 1;
  std::fprintf(stderr, "window-probe: unknown command %s\n", command.c_str());
  return 2;
}
