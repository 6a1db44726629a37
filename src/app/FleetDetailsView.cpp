/*
 * Builds a dialog showing one fleet target's result as fixed-width plain text. The constructor
 * does the whole job: it renders the row once, so later changes to the result do not reach an open
 * dialog.
 */
#include "app/FleetDetailsView.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "fleet/FleetDetails.h"

namespace quillex {

FleetDetailsView::FleetDetailsView(const FleetTargetResult& row, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FleetDetailsView"));
  setWindowTitle(tr("Fleet target %1: %2")
                     .arg(QString::fromStdString(MacHyphenText(row.mac)), QString::fromStdString(FleetStateWord(row))));
  auto* text = new QPlainTextEdit(this);
  text->setObjectName(QStringLiteral("FleetDetailsText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tool and target text stays plain: a QPlainTextEdit never takes it as markup.
  text->setPlainText(QString::fromUtf8(FleetRowDetailsText(row)));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(tr("Copy All"), QDialogButtonBox::ActionRole);
  copy->setObjectName(QStringLiteral("FleetDetailsCopy"));
  connect(copy, &QPushButton::clicked, this, [text] { QApplication::clipboard()->setText(text->toPlainText()); });
  // The Close button has the reject role; close() also frees the dialog when it is set to delete
  // itself on closing.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  // Room for about 100 characters by 36 lines: a character of 8 by 16 pixels would give 800 by
  // 576.
  const QFontMetrics metrics(text->font());
  resize(metrics.averageCharWidth() * 100, metrics.lineSpacing() * 36);
}

}  // namespace quillex
