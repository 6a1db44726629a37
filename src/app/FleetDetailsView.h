// One fleet target's details, opened from its row (double-click or Enter): its state and
// deciding line, its log lines in order, the box it ended with and that box's details,
// and its tool runs with their output. Plain text that can be selected and copied.
#pragma once

#include <QDialog>

#include "fleet/FleetRun.h"

namespace quillex {

class FleetDetailsView : public QDialog {
  Q_OBJECT

 public:
  FleetDetailsView(const FleetTargetResult& row, QWidget* parent);
};

}  // namespace quillex
