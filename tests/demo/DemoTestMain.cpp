// Entry point of the demo test programs: the application object on Qt's offscreen platform, so
// the tests run real widgets without a display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "Forms.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as the build does) needs no toolkit.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  TApplication application(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
