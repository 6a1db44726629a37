// What the line survey and monitor views share: reading the Diagnostic tab as its own
// commands do, the details of a sample, and a table cell that sorts by number.
#pragma once

#include <QString>
#include <QTableWidgetItem>
#include <string>

#include "diag/LineTest.h"
#include "linereport/LineReport.h"  // the texts of a sample

namespace quillex {

class TMainForm;

// ReadDiagTargets on the Diagnostic tab's interface and its twelve MAC fields (its own
// box when they are not valid). True when CurrentIp, LocalMac and RemoteMac are set.
bool ReadDiagnosticTab(TMainForm& main);
// The Diagnostic tab's interface as its list shows it.
QString DiagnosticInterfaceText(TMainForm& main);
// The tab's PE setting, as typed.
std::string DiagnosticPeSetting(TMainForm& main);
// The decimal separator the tab's fields use.
std::string DecimalSeparator();

// The details of one test: its failure, its log lines and its tool runs.
QString SampleDetails(const LineSample& s);

// Sorts by the number kept in Qt::UserRole, then by text.
class NumberItem : public QTableWidgetItem {
 public:
  NumberItem(const QString& text, double key) : QTableWidgetItem(text) { setData(Qt::UserRole, key); }
  bool operator<(const QTableWidgetItem& other) const override {
    const double a = data(Qt::UserRole).toDouble(), b = other.data(Qt::UserRole).toDouble();
    return a != b ? a < b : text() < other.text();
  }
};

}  // namespace quillex
