// The main window started in a folder as the program is: that folder is the current
// directory while the window is made (the window takes its own folder from there) and
// ours is put back at once. The PC has one interface with an address, so both tabs are
// ready and the window itself enables their command buttons.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <initializer_list>

#include "app/MainForm.h"
#include "support/FakeNetworkPort.h"

namespace quillex::test {

struct StartedWindow {
  explicit StartedWindow(const std::filesystem::path& folder) : ours(Enter(folder, network)), form(network) {
    std::filesystem::current_path(ours);
    form.show();
  }

  // Clicks a command button, which must be enabled; returns once its command has run.
  static void Press(QPushButton* button) {
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // What the given fields show, in the order given.
  static QStringList Texts(std::initializer_list<QLineEdit*> fields) {
    QStringList texts;
    for (QLineEdit* field : fields) texts << field->text();
    return texts;
  }

  FakeNetworkPort network;
  std::filesystem::path ours;  // our current directory, kept while the window is made
  TMainForm form;

 private:
  static std::filesystem::path Enter(const std::filesystem::path& folder, FakeNetworkPort& port) {
    port.AddDevice("sim0", "Simulated HPNA adapter", "192.0.2.2");
    port.SetAdapter("sim0", false, "192.0.2.2");
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    return previous;
  }
};

}  // namespace quillex::test
