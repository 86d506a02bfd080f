/*
 * Builds a card with three labelled text fields and two buttons, and turns a click on the create
 * button into a signal that carries the three texts. The constructor makes each widget once and
 * adds them to the card's body from top to bottom. The members keep the fields and the create
 * button, so that the texts can be read at the click and the button's caption switched later.
 */
#include "ui/sales/ReceivePaymentDialogs.h"

#include "core/sales/ReceivePaymentForm.h"
#include "ui/style/ShellStyle.h"
#include "ui/widgets/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Kit::dialogTitle;

namespace {
// Adds the caption, then the field, to `into` and answers the field. Both are children of
// `parent`, which deletes them. The label is used twice: above the field and as its placeholder.
QLineEdit *labelledField(const QString &label, const QString &objectName, QVBoxLayout *into, QWidget *parent)
{
    auto *caption = new QLabel(label, parent);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(ShellStyle::font(12, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(label);
    field->setMinimumHeight(36);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 10px; }")
                             .arg(ShellStyle::rgb(ShellStyle::kBorder)));
    into->addWidget(caption);
    into->addWidget(field);
    return field;
}
} // namespace

CreateCustomerDialog::CreateCustomerDialog(QWidget *anchor)
    : BarrierDialog(anchor, true)
{
    setObjectName(QStringLiteral("CreateCustomerDialog"));
    setWindowTitle(QStringLiteral("Create New Customer"));
    setCardWidth(420);
    body()->addWidget(dialogTitle(QStringLiteral("Create New Customer"), card()));
    m_name = labelledField(QStringLiteral("Customer Name"), QStringLiteral("NewCustomerName"), body(), card());
    m_number = labelledField(QStringLiteral("Customer Number"), QStringLiteral("NewCustomerNumber"), body(), card());
    m_email = labelledField(QStringLiteral("Customer Email (Optional)"), QStringLiteral("NewCustomerEmail"), body(), card());

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("CreateCustomerCancel"));
    m_create = new QPushButton(QStringLiteral("Create"), card());
    m_create->setObjectName(QStringLiteral("CreateCustomerButton"));
    body()->addLayout(Kit::dialogButtons(cancel, m_create));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The texts are read at the click, not when connecting, and go out as typed: an empty field
    // gives an empty string.
    connect(m_create, &QPushButton::clicked, this,
            [this] { Q_EMIT createRequested(m_name->text(), m_number->text(), m_email->text()); });
}

void CreateCustomerDialog::setBusy(bool busy)
{
    m_create->setText(busy ? QStringLiteral("Creating…") : QStringLiteral("Create"));
}
