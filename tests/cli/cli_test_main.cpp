// The command line's tests run with a QCoreApplication, as the program does. Every run of a
// command that talks to a device appends to the service record in the per-user data folder:
// the tests' runs (in this process and in the programs it starts) use a folder of their own.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "temp_dir.h"

int main(int argc, char** argv) {
  const TempDir dataHome;
  qputenv("XDG_DATA_HOME", dataHome.QtPath().toUtf8());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
