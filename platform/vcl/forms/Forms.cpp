// TForm over a top-level QWidget, and TApplication over QApplication.
#include "Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <iostream>

#include "QtBridge.h"

TApplication* Application = nullptr;

TForm::TForm(TComponent* AOwner) : TControl(AOwner, new QWidget(nullptr), false) {
  // A form has a font of its own (the framework's default) and the dialog background.
  SetParentFont(false);
  SetColor(clBtnFace);
  ApplyWindowFrame();
}

void TForm::SetCaption(const std::string& caption) {
  FCaption = caption;
  GetWidget()->setWindowTitle(ToQString(caption));
}

int TForm::GetClientWidth() const { return GetWidget()->width(); }

int TForm::GetClientHeight() const { return GetWidget()->height(); }

void TForm::SetClientWidth(int width) { SetBounds(GetLeft(), GetTop(), width, GetClientHeight()); }

void TForm::SetClientHeight(int height) { SetBounds(GetLeft(), GetTop(), GetClientWidth(), height); }

// On this desktop the window manager draws the frame, so a form's size is its client size.
void TForm::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  ApplyWindowFrame();
  // A hidden widget gets its resize event only when shown; the layout is wanted now.
  Realign();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  ApplyWindowFrame();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  FBorderIcons = icons;
  ApplyWindowFrame();
}

void TForm::ApplyWindowFrame() {
  QWidget* widget = GetWidget();
  const bool resizable = FBorderStyle == bsSizeable;
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if ((FBorderIcons & biSystemMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((FBorderIcons & biMinimize) != 0) flags |= Qt::WindowMinimizeButtonHint;
  if ((FBorderIcons & biMaximize) != 0 && resizable) flags |= Qt::WindowMaximizeButtonHint;
  if (widget->windowFlags() != flags) {
    const bool visible = widget->isVisible();
    widget->setWindowFlags(flags);
    if (visible) widget->show();
  }
  if (resizable) {
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    widget->setFixedSize(GetWidth(), GetHeight());
  }
}

void TForm::Show() {
  QWidget* widget = GetWidget();
  if (FPosition == poScreenCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      widget->move(area.x() + (area.width() - widget->width()) / 2,
                   area.y() + (area.height() - widget->height()) / 2);
    }
  }
  widget->show();
  widget->activateWindow();
  // The framework gives the focus to the first control in tab order.
  if (!GetTabList().empty()) GetTabList().front()->GetWidget()->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm::Close() { GetWidget()->close(); }

bool TForm::GetVisible() const { return GetWidget()->isVisible(); }

struct TApplication::Toolkit {
  std::unique_ptr<QApplication> App;
};

TApplication::TApplication(int& argc, char** argv)
    : TComponent(nullptr), FArgc(argc), FArgv(argv), FToolkit(std::make_unique<Toolkit>()) {
  Application = this;
}

TApplication::~TApplication() {
  // Forms hold widgets, which must go before the toolkit does.
  while (GetComponentCount() > 0) delete GetComponent(GetComponentCount() - 1);
  FToolkit->App.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (QApplication::instance() == nullptr) FToolkit->App = std::make_unique<QApplication>(FArgc, FArgv);
  if (!FTitle.empty()) QCoreApplication::setApplicationName(ToQString(FTitle));
}

bool TApplication::GetInitialized() const { return QApplication::instance() != nullptr; }

void TApplication::SetTitle(const std::string& title) {
  FTitle = title;
  // The desktop groups and labels the program's windows by this name.
  if (GetInitialized()) QCoreApplication::setApplicationName(ToQString(title));
}

void TApplication::Run() {
  if (FMainForm == nullptr || !GetInitialized()) return;
  FMainForm->Show();
  QApplication::exec();
}

void TApplication::ShowException(const std::exception& E) {
  std::string message = E.what();
  // The framework ends the message with a full stop unless it already ends in punctuation.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  if (!GetInitialized()) {
    std::cerr << message << '\n';
    return;
  }
  QMessageBox box(QMessageBox::Critical, ToQString(FTitle), ToQString(message), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TApplication::HandleException(const std::exception& E) {
  if (FOnException) {
    FOnException(this, E);
  } else {
    ShowException(E);
  }
}

void CallEventHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (Application != nullptr) {
      Application->HandleException(error);
    } else {
      std::cerr << error.what() << '\n';
    }
  }
}
