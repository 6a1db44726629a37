#include "app/LineViewSupport.h"

#include <QLineEdit>
#include <QLocale>
#include <QComboBox>
#include <array>

#include "app/MainForm.h"
#include "core/MacFields.h"
#include "ui_MainForm.h"

namespace quillex {

bool ReadDiagnosticTab(TMainForm& main) {
  auto& f = main.Form();
  // ReadDiagTargets takes one flat array: the six local bytes first, then the six remote ones, as
  // in TMainForm::DiagFieldTexts. Swapping the halves would swap the two targets.
  const std::array<QLineEdit*, 12> edits{f.Lmac1, f.Lmac2, f.Lmac3, f.Lmac4, f.Lmac5, f.Lmac6,
                                          f.Rmac1, f.Rmac2, f.Rmac3, f.Rmac4, f.Rmac5, f.Rmac6};
  std::array<std::string, 12> texts;
  for (std::size_t i = 0; i < edits.size(); ++i) texts[i] = edits[i]->text().toStdString();
  return ReadDiagTargets(main.Context(), f.IFSelectDiag->currentIndex(), texts);
}

QString DiagnosticInterfaceText(TMainForm& main) { return main.Form().IFSelectDiag->currentText(); }

std::string DiagnosticPeSetting(TMainForm& main) { return main.Form().DiagPEEdit->text().toStdString(); }

std::string DecimalSeparator() { return QLocale().decimalPoint().toStdString(); }

QString SampleDetails(const LineSample& s) {
  QString text = QObject::tr("B target %1: %2, %3 s\n")
                     .arg(QString::fromStdString(MacHyphenText(s.remote)), QualityText(s), QString::number(s.seconds, 'f', 1));
  if (s.ok) text += QObject::tr("SNR %1 dB, PER %2, PE %3\n").arg(SnrText(s), PerText(s), QString::fromStdString(s.pe));
  text += QObject::tr("\nLog:\n");
  for (const std::string& line : s.logLines) text += "  " + QString::fromStdString(line) + "\n";
  text += QObject::tr("\nTool runs:\n");
  for (const ToolRunRecord& run : s.toolRuns) {
    text += QObject::tr("  %1\n    in %2, exit code %3, %4 ms%5\n")
                .arg(QString::fromStdString(run.commandLine), QString::fromStdString(run.workingDirectory))
                .arg(run.exitCode)
                .arg(run.duration.count())
                .arg(run.stopped ? QObject::tr(", stopped") : QString());
    // Trimming drops the output's last line break, and each inner break gains four spaces, so
    // "a\nb\n" stays indented as two lines under its run.
    if (!run.output.empty()) text += "    " + QString::fromStdString(run.output).trimmed().replace("\n", "\n    ") + "\n";
  }
  return text;
}

}  // namespace quillex
