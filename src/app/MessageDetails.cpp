#include "app/MessageDetails.h"

#include <QMessageBox>

#include "core/Explanations.h"

namespace quillex {

void AddExplanation(QMessageBox& box) {
  const Explanation* entry = ExplainMessage(box.text().toStdString(), box.windowTitle().toStdString());
  if (entry != nullptr) box.setDetailedText(QString::fromStdString(DetailsText(*entry)));
}

}  // namespace quillex
