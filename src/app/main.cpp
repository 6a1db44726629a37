// Program entry. The utility works in the folder that holds Kernel/ and Tool/, which
// StartFolder chooses: --folder or --demo, else the current directory when it holds
// Kernel, else an installed program's own work folder.
#include <QApplication>
#include <QFont>
#include <QStringList>
#include <clocale>
#include <exception>
#include <iostream>

#include "app/AppIcon.h"
#include "app/ExceptionDisplay.h"
#include "app/MainForm.h"
#include "app/PlainToolTips.h"
#include "app/SelfCheck.h"
#include "app/StartFolder.h"
#include "net/NetworkPort.h"

int main(int argc, char* argv[]) {
  // A check without a window must run where there is no display, too.
  if (quillex::SelfCheckWantsOffscreen(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Qt takes the user's locale for the C library too; then printf writes "26,4" where a
  // German or French user's records and samples files need "26.4" (a comma there splits
  // the CSV cell). What the user reads takes the separator from QLocale instead.
  std::setlocale(LC_NUMERIC, "C");
  quillex::SetUpDesktopIdentity();
  quillex::PlainToolTips::Install();
#ifdef Q_OS_WIN
  // The forms ask for Liberation Sans, the face their pixel sizes were laid out with,
  // which a Windows PC seldom has; boxes use the system's dialog face, which Wine may
  // lack. Both get MS Sans Serif (Windows maps it to Microsoft Sans Serif) or another
  // sans-serif face, never the serif fallback.
  const QStringList sansSerif = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                 QStringLiteral("Tahoma"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
  QFont::insertSubstitutions(QStringLiteral("Liberation Sans"), sansSerif);
  QFont font = QApplication::font();
  font.setFamilies(sansSerif + QStringList{QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  QApplication::setFont(font);
  // The forms keep their designed pixel sizes (17-pixel buttons among them); Windows' own
  // button style needs more room than that and cuts their text, Fusion draws them as
  // designed, as on Linux.
  QApplication::setStyle(QStringLiteral("Fusion"));
#endif
  try {
    const auto start = quillex::StartFolderFromCommandLine();
    if (!start) return 2;
    quillex::SystemNetworkPort network;
    quillex::TMainForm mainForm(network, start->folder);
    if (start->selfCheck) return quillex::RunSelfCheck(mainForm, *start, std::cout);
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
