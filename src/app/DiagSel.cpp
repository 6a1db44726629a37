#include "app/DiagSel.h"

#include <QButtonGroup>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Accessibility.h"
#include "app/MessageDetails.h"
#include "ui_DiagSel.h"

namespace quillex {

TDiagSelForm::TDiagSelForm(QWidget* owner) : QDialog(owner), ui_(std::make_unique<::Ui::TDiagSelForm>()) {
  ui_->setupUi(this);
  move(192, 114);  // the designed screen position, not centred on the owner
  items_ = new QButtonGroup(this);
  items_->setExclusive(true);
  NameDiagSelForm(this);
  connect(ui_->OkBtn, &QPushButton::clicked, this, guard_.Slot("OkBtnClick", [this] { OkBtnClick(); }));
}

TDiagSelForm::~TDiagSelForm() = default;

void TDiagSelForm::AddItem(const QString& text) {
  auto* item = new QRadioButton(text, ui_->RSelItems);
  item->setObjectName(QStringLiteral("RSelItem%1").arg(items_->buttons().size()));
  items_->addButton(item, static_cast<int>(items_->buttons().size()));
  // Above the spacer that keeps the items at the top; as wide as its text, so a click
  // beside the text is no choice.
  ui_->RSelItemsLayout->insertWidget(ui_->RSelItemsLayout->count() - 1, item, 0, Qt::AlignLeft);
}

std::optional<std::size_t> TDiagSelForm::SelectedItem() const {
  const int id = items_->checkedId();
  if (id < 0) return std::nullopt;
  return static_cast<std::size_t>(id);
}

void TDiagSelForm::OkBtnClick() {
  if (!SelectedItem()) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QStringLiteral("Please select the B target (remote target)"), QMessageBox::Ok, this);
    AddExplanation(box);
    box.exec();
    return;
  }
  accept();
}

}  // namespace quillex
