// The launcher program: its first argument names the program file to start.

#include <QApplication>

#include "launchagent/UfrmVelmoraAgent.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  TfrmVelmoraAgent frmVelmoraAgent(QApplication::arguments().mid(1));
  frmVelmoraAgent.show();
  return QApplication::exec();
}
