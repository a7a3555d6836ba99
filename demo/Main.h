// The demo's main window: the machine's drives, the attributes of the selected one, its
// temperature, and a link to the maker's web page.
#pragma once

#include <string>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "OvixSmartU.h"
#include "StdCtrls.h"

class TfrmMain : public TForm {
 public:
  OvixSmart* OvixSmart1 = nullptr;
  TListView* lvwSmart = nullptr;
  TListView* lvwDrives = nullptr;
  TStatusBar* stb = nullptr;
  TPanel* Panel1 = nullptr;
  TLabel* lblLink = nullptr;
  void lvwDrivesClick(TObject* Sender);
  void lblLinkClick(TObject* Sender);
  void lvwDrivesSelectItem(TObject* Sender, TListItem* Item, bool Selected);

  // Builds the controls, loads the form text (which creates OvixSmart1 and reads the first
  // drive), then lists the drives with none selected.
  explicit TfrmMain(TComponent* Owner);
  std::string ClassName() const override { return "TfrmMain"; }

 private:
  void CreateControls();
  void FillDriveList();
};

extern TfrmMain* frmMain;
