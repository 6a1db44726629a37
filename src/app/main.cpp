// Program entry: no arguments, no settings; the current directory is the utility's
// folder (it holds Kernel/ and Tool/).
#include <QApplication>
#include <exception>

#include "app/ExceptionDisplay.h"
#include "app/MainForm.h"
#include "net/NetworkPort.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  try {
    quillex::SystemNetworkPort network;
    quillex::TMainForm mainForm(network);
    mainForm.show();
    app.exec();
  } catch (const std::exception& error) {
    quillex::ShowExceptionDisplay(nullptr, QString::fromUtf8(error.what()));
  } catch (...) {
    quillex::ShowExceptionDisplay(nullptr, QStringLiteral("Unexpected error"));
  }
  return 0;
}
