// The Qt toolkit: QApplication, its message loop, its error box, and whether a display is there.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NativeWidget.h"
#include "QtBridge.h"

namespace {

std::unique_ptr<QApplication>& OwnApplication() {
  static std::unique_ptr<QApplication> application;
  return application;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// While the application object is made: what ends the program when the platform cannot start,
// and the message handler that was installed before.
native_toolkit::StartFailureHandler startFailure = nullptr;
QtMessageHandler handlerBeforeStart = nullptr;

// Qt reports a platform plugin that cannot start (no server at the display named) as a fatal
// message and aborts after it; the program's handler says so in its own words and ends it
// instead. Every other message goes where it went before.
void MessageHandlerWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && startFailure != nullptr) {
    const int status = startFailure(message.toStdString());
    std::fflush(nullptr);
    std::_Exit(status);
  }
  if (handlerBeforeStart != nullptr) {
    handlerBeforeStart(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// The platform plugin asked for by -platform NAME or QT_QPA_PLATFORM, if any.
std::string RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return argv[i + 1];
  }
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable != nullptr ? variable : "";
}

}  // namespace

namespace native_toolkit {

// Qt aborts the program when its platform cannot connect, so this is decided beforehand: the
// platforms that need no display server always start; the others need X11 or Wayland.
bool DisplayAvailable(int argc, char** argv) {
  const std::string platform = RequestedPlatform(argc, argv);
  for (const char* headless : {"offscreen", "minimal", "vnc", "vkkhrdisplay", "eglfs", "linuxfb"}) {
    if (platform.rfind(headless, 0) == 0) return true;
  }
  if (platform.rfind("xcb", 0) == 0) return IsSet("DISPLAY");
  if (platform.rfind("wayland", 0) == 0) return IsSet("WAYLAND_DISPLAY");
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void Start(int& argc, char** argv, StartFailureHandler onFailure) {
  if (QApplication::instance() != nullptr) return;
  startFailure = onFailure;
  handlerBeforeStart = qInstallMessageHandler(MessageHandlerWhileStarting);
  OwnApplication() = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(handlerBeforeStart);
  startFailure = nullptr;
  handlerBeforeStart = nullptr;
}

bool Started() { return QApplication::instance() != nullptr; }

void Stop() { OwnApplication().reset(); }

void SetApplicationName(const std::string& name) { QCoreApplication::setApplicationName(ToQString(name)); }

void RunMessageLoop() { QApplication::exec(); }

bool ShowErrorBox(const std::string& title, const std::string& message) {
  // On the platforms without a screen the box would wait forever.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return false;
  QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(message), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return true;
}

}  // namespace native_toolkit
