// Program entry: no arguments, no settings; the current directory is the utility's
// folder (it holds Kernel/ and Tool/).
#include <QApplication>
#include <QFont>
#include <QStringList>
#include <exception>

#include "app/ExceptionDisplay.h"
#include "app/MainForm.h"
#include "net/NetworkPort.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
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
#endif
  try {
    quillex::SystemNetworkPort network;
    quillex::TMainForm mainForm(network);
    mainForm.show();
    app.exec();
  } catch (const std::exception& error) {
    quillex::ShowExceptionDisplay(nullptr, QString::fromUtf8(error.what()));
  }
  return 0;
}
