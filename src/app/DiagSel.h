// TDiagSelForm: the modal dialog in which the user picks the B target (remote) when the
// A target sees several stations. It lists the candidates as radio items in one column,
// none selected; a long list scrolls. OK with nothing selected says so and keeps the
// dialog open. The caller creates it for one choice and destroys it afterwards.
#pragma once

#include <QDialog>
#include <cstddef>
#include <memory>
#include <optional>

#include "app/HandlerGuard.h"

class QButtonGroup;

namespace Ui {
class TDiagSelForm;
}

namespace quillex {

class TDiagSelForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDiagSelForm(QWidget* owner);
  ~TDiagSelForm() override;

  ::Ui::TDiagSelForm& Form() { return *ui_; }
  // The guard the dialog's own handlers run behind.
  HandlerGuard& Guard() { return guard_; }

  // Adds one candidate below the others.
  void AddItem(const QString& text);
  // The position of the selected candidate, or nullopt while none is selected.
  std::optional<std::size_t> SelectedItem() const;

 private:
  void OkBtnClick();

  std::unique_ptr<::Ui::TDiagSelForm> ui_;
  QButtonGroup* items_ = nullptr;
  HandlerGuard guard_{this};
};

}  // namespace quillex
