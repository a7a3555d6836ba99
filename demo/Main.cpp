// TfrmMain: lays out the window as designed, fills the drive list, and shows the selected
// drive's attribute slots and temperature.
#include "Main.h"

#include "DemoSettings.h"
#include "FormClass.h"
#include "MainFormText.h"
#include "ShellApi.h"
#include "Streaming.h"
#include "SysUtils.h"

// Builds the demo's window in code, lists the drives, and refills the attribute list whenever the
// selection changes. The constructor creates the controls, then reads the form text that supplies
// OvixSmart1, the component both lists are filled from. Selecting a row makes its index the
// component's current drive, and the slots and the temperature are then read for that drive. The
// link's address is shared through WebPageAddress and goes into the caption during construction,
// so it has to be set before the form is created.
TfrmMain* frmMain = nullptr;

namespace {

// The object exists for its constructor alone, which registers the form class by name during
// static initialisation.
const struct MainFormRegistration {
  MainFormRegistration() { RegisterFormClass<TfrmMain>("TfrmMain"); }
} kMainFormRegistration;


constexpr char kSmartListHint[] =
    "This list shows all 30 items the drive reports.\r\n"
    "Value shows 253 for a perfect drive.\r\n"
    "Limit is the Value that the manufacturer defines as bad.\r\n"
    "Note: Some drives use 100 as perfect.";
constexpr char kDriveListHint[] = "Click on a drive to view the S.M.A.R.T. information from that drive";
constexpr char kTemperatureText[] = "The current temperature of the selected drive is ";
constexpr char kNoTemperatureText[] = "The selected drive does not report its current temperature";

struct ColumnDesign {
  const char* Caption;
  int Width;
};
// The order is a contract with the code that fills the rows: the item's caption is the first
// column, and the sub-items follow in the order they are added, here Model, Serial, Firmware.
constexpr ColumnDesign kDriveColumns[] = {{"Number", 50}, {"Model", 130}, {"Serial", 75}, {"Firmware", 75}};
constexpr ColumnDesign kSmartColumns[] = {{"ID", 30}, {"Name", 200}, {"Value", 50}, {"Limit", 50}};

template <std::size_t N>
void AddColumns(TListView* view, const ColumnDesign (&columns)[N]) {
  for (const ColumnDesign& design : columns) {
    TListColumn* column = view->GetColumns()->Add();
    column->SetCaption(design.Caption);
    column->SetWidth(design.Width);
  }
}

// The update bracket closes however the block is left.
class UpdateBracket {
 public:
  explicit UpdateBracket(TListItems* items) : FItems(items) { FItems->BeginUpdate(); }
  ~UpdateBracket() { FItems->EndUpdate(); }
  // A copy would call EndUpdate a second time for a single BeginUpdate, so copying is ruled out.
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  // Not owned; the items must outlive the bracket.
  TListItems* FItems;
};

void SetFormFont(TFont* font) {
  font->SetName("MS Sans Serif");
  font->SetHeight(-11);
}

}  // namespace

// The order matters: OvixSmart1 is null until the form text has been read, and FillDriveList
// dereferences it. The cast gives null both when no component has that name and when it is of
// another class, and either case ends construction with EReadError.
TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
  CreateControls();
  ReadComponentText(MainFormText(), *this);
  OvixSmart1 = dynamic_cast<OvixSmart*>(FindComponent("OvixSmart1"));
  if (OvixSmart1 == nullptr) throw EReadError("The form text of TfrmMain does not create OvixSmart1");

  lvwSmart->SetHint(kSmartListHint);
  FillDriveList();
}

// What the form designer stores for the window, in the order the controls were placed.
void TfrmMain::CreateControls() {
  // Alignment is held off until EnableAlign at the end, because the controls are not created from
  // top to bottom. The bounds stack without gaps: the panel covers 0 to 25, the drive list 25 to
  // 114, the attribute list 114 to 584, and the status bar 584 to 603.
  DisableAlign();
  SetName("frmMain");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poScreenCenter);
  SetColor(clBtnFace);
  SetFormFont(GetFont());

  lvwSmart = new TListView(this);
  lvwSmart->SetName("lvwSmart");
  lvwSmart->SetParent(this);
  lvwSmart->SetBounds(0, 114, 358, 470);
  lvwSmart->SetAlign(alClient);
  AddColumns(lvwSmart, kSmartColumns);
  lvwSmart->SetColumnClick(false);
  lvwSmart->SetHideSelection(false);
  lvwSmart->SetReadOnly(true);
  lvwSmart->SetViewStyle(vsReport);
  lvwSmart->SetTabOrder(0);

  lvwDrives = new TListView(this);
  lvwDrives->SetName("lvwDrives");
  lvwDrives->SetParent(this);
  lvwDrives->SetBounds(0, 25, 358, 89);
  lvwDrives->SetAlign(alTop);
  AddColumns(lvwDrives, kDriveColumns);
  lvwDrives->SetColumnClick(false);
  lvwDrives->SetHideSelection(false);
  lvwDrives->SetReadOnly(true);
  lvwDrives->SetRowSelect(true);
  lvwDrives->SetHint(kDriveListHint);
  lvwDrives->SetViewStyle(vsReport);
  lvwDrives->SetTabOrder(1);
  lvwDrives->SetOnClick([this](TObject* Sender) { lvwDrivesClick(Sender); });
  // This handler uses OvixSmart1, which is still null while the controls are being created; rows
  // that could be selected are added only later, by FillDriveList.
  lvwDrives->SetOnSelectItem([this](TObject* Sender, TListItem* Item, bool Selected) {
    lvwDrivesSelectItem(Sender, Item, Selected);
  });

  stb = new TStatusBar(this);
  stb->SetName("stb");
  stb->SetParent(this);
  stb->SetBounds(0, 584, 358, 19);
  stb->SetAlign(alBottom);
  stb->SetSimplePanel(true);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 0, 358, 25);
  Panel1->SetAlign(alTop);
  Panel1->SetBevelOuter(bvNone);
  SetFormFont(Panel1->GetFont());
  // The link's look is set on the panel that holds the label; the label is given no font of its
  // own here.
  Panel1->GetFont()->SetColor(clBlue);
  Panel1->GetFont()->SetStyle(fsUnderline);

  lblLink = new TLabel(this);
  lblLink->SetName("lblLink");
  lblLink->SetParent(Panel1);
  // Sized to its caption from the left edge, which the address given to the program decides.
  lblLink->SetBounds(8, 5, 311, 13);
  lblLink->SetAlignment(taCenter);
  lblLink->SetCursor(crHandPoint);
  // The text is composed once, so a later SetWebPageAddress would change what a click opens but
  // not this caption.
  lblLink->SetCaption("Click here to visit " + WebPageAddress() + " for more information");
  lblLink->SetOnClick([this](TObject* Sender) { lblLinkClick(Sender); });
  EnableAlign();
}

void TfrmMain::FillDriveList() {
  TListItems* items = lvwDrives->GetItems();
  // Declared before Clear so that clearing and refilling fall within one update.
  UpdateBracket bracket(items);
  items->Clear();
  for (int i = 0; i < OvixSmart1->GetDriveCount(); ++i) {
    const OvixDriveInfo* drive = OvixSmart1->GetDriveInfo(i);
    if (drive == nullptr) continue;
    TListItem* item = items->Add();
    item->SetCaption(IntToStr(drive->Number));
    item->GetSubItems()->Add(drive->Model);
    item->GetSubItems()->Add(drive->Serial);
    item->GetSubItems()->Add(drive->Firmware);
  }
}

// All the work happens on selection.
void TfrmMain::lvwDrivesClick(TObject*) {}

void TfrmMain::lblLinkClick(TObject*) {
  const std::string& address = WebPageAddress();
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof(SHELLEXECUTEINFOA);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  // The pointer stays valid through the call, since the address is a reference to the stored
  // setting and not a temporary.
  info.lpFile = address.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOW;
  info.hInstApp = nullptr;
  ShellExecuteExA(&info);
}

// The list reports an unselection before the selection that replaces it, so moving from one
// drive to another first empties the attribute list and then fills it for the new drive.
void TfrmMain::lvwDrivesSelectItem(TObject*, TListItem* Item, bool Selected) {
  OvixSmart1->SetCurrentDrive(Item->GetIndex());
  TListItems* rows = lvwSmart->GetItems();
  UpdateBracket bracket(rows);
  rows->Clear();
  // An unselection ends here with the list emptied, and the bracket's destructor still ends the
  // update.
  if (!Selected) return;
  for (int i = 0; i < kOvixSmartSlotCount; ++i) {
    const OvixSmartValueInfo* info = OvixSmart1->GetSmartValueInfo(i);
    // Empty slots add no row, so a row's position can differ from its slot number.
    if (info == nullptr) continue;
    TListItem* row = rows->Add();
    row->SetCaption(IntToStr(info->Id));
    row->GetSubItems()->Add(info->Name);
    row->GetSubItems()->Add(IntToStr(info->Value));
    row->GetSubItems()->Add(IntToStr(info->Limit));
  }
  // Zero and negative readings count as not reported. A reading of 35 gives "The current
  // temperature of the selected drive is 35".
  if (OvixSmart1->GetTemperature() > 0) {
    stb->SetSimpleText(kTemperatureText + IntToStr(OvixSmart1->GetTemperature()));
  } else {
    stb->SetSimpleText(kNoTemperatureText);
  }
}
