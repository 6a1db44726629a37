// The main window on a folder (the demo the screen-reader test makes) and a PC with one
// ready interface, so the test does not depend on the machine's own network:
//
//   a11y_demo_window FOLDER
#include <QApplication>
#include <filesystem>

#include "app/MainForm.h"
#include "support/FakeNetworkPort.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  quillex::test::FakeNetworkPort network;
  network.AddDevice("sim0", "Simulated HPNA adapter", "192.0.2.2");
  network.SetAdapter("sim0", false, "192.0.2.2");
  quillex::TMainForm form(network, std::filesystem::path(argv[1]));
  form.show();
  return app.exec();
}
