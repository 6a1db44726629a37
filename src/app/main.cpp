// Program entry. The utility works in the folder that holds Kernel/ and Tool/: the
// current directory when it holds Kernel, else the one StartFolder chooses.
#include <QApplication>
#include <exception>
#include <iostream>

#include "app/AppIcon.h"
#include "app/ExceptionDisplay.h"
#include "app/MainForm.h"
#include "app/StartFolder.h"
#include "net/NetworkPort.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quillex::SetUpDesktopIdentity();
  try {
    const auto start = quillex::StartFolderFromCommandLine();
    if (!start) return 2;
    quillex::SystemNetworkPort network;
    quillex::TMainForm mainForm(network, start->folder);
    if (start->selfCheck) return quillex::PrintSelfCheck(mainForm, *start, std::cout);
    mainForm.show();
    quillex::AnnounceStartFolder(&mainForm, *start);
    app.exec();
  } catch (const std::exception& error) {
    quillex::ShowExceptionDisplay(nullptr, QString::fromUtf8(error.what()));
  } catch (...) {
    quillex::ShowExceptionDisplay(nullptr, QStringLiteral("Unexpected error"));
  }
  return 0;
}
