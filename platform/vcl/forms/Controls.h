// TControl: a component with a widget on screen, placed in its parent by bounds or by alignment,
// with font, colour, cursor, hint, tab order and a click event. The widget is the backend's
// (NativeWidget.h); everything else about the control is decided here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"

class TNativeWidget;
#if defined(_WIN32)
struct HWND__;
#else
class QWidget;
#endif

enum TAlign { alNone, alTop, alBottom, alClient };

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl : public TComponent {
 public:
  // Destroys the child controls first, last-first, then the widget.
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  TControl* GetParent() const { return FParent; }
  void SetParent(TControl* parent);
  int GetControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* GetControl(int index) const;

  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign align);
  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  void SetLeft(int left) { SetBounds(left, FTop, FWidth, FHeight); }
  void SetTop(int top) { SetBounds(FLeft, top, FWidth, FHeight); }
  void SetWidth(int width) { SetBounds(FLeft, FTop, width, FHeight); }
  void SetHeight(int height) { SetBounds(FLeft, FTop, FWidth, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  virtual int GetClientWidth() const { return FWidth; }
  virtual int GetClientHeight() const { return FHeight; }
  // Holds back the alignment of child controls while several are placed, so that they are laid
  // out by their designed positions once, at the outermost EnableAlign.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();

  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& hint);
  bool GetShowHint() const;
  void SetShowHint(bool show);
  bool GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool parentShowHint);

  // Changing the font detaches it from the parent's font (ParentFont becomes false).
  TFont* GetFont() { return &FFont; }
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool parentFont);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor color);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor cursor);

  // Position among the parent's controls that take the focus with the Tab key; -1 for a
  // control that never takes it.
  int GetTabOrder() const;
  void SetTabOrder(int order);
  bool GetTabStop() const { return FTabStop; }

  const TNotifyEvent& GetOnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

  // The toolkit's widget behind the control, for tests that drive it: the QWidget with Qt, the
  // window handle on Windows.
#if defined(_WIN32)
  HWND__* GetWidget() const;
#else
  QWidget* GetWidget() const;
#endif
  TNativeWidget* GetNative() const { return FWidget.get(); }

 protected:
  // The control takes over `widget`; `tabStop` says whether Tab reaches it.
  TControl(TComponent* AOwner, std::unique_ptr<TNativeWidget> widget, bool tabStop);
  // Runs OnClick; an escaping exception goes to the application's handler, as in a message loop.
  virtual void Click();
  // Lays out the aligned child controls within the client area.
  void Realign();
  // The child controls that Tab reaches, in tab order.
  const std::vector<TControl*>& GetTabList() const { return FTabList; }
  // After the widget's font changed.
  virtual void FontApplied() {}

 private:
  void ApplyFont();
  void ApplyHint();
  void ApplyTabOrder();
  void FontChanged();
  void ParentFontChanged();
  void RemoveControl(TControl* child);

  std::unique_ptr<TNativeWidget> FWidget;
  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  std::vector<TControl*> FTabList;
  TAlign FAlign = alNone;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TFont FFont;
  bool FParentFont = true;
  bool FApplyingParentFont = false;
  TColor FColor = clBtnFace;
  TCursor FCursor = crDefault;
  bool FTabStop = false;
  bool FRealigning = false;
  int FAlignLevel = 0;
  TNotifyEvent FOnClick;
};
