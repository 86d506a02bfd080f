#include "ui/sales/ReceivePaymentDialogs.h"

#include "core/sales/ReceivePaymentForm.h"
#include "ui/style/ShellStyle.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setTextFormat(Qt::PlainText);
    title->setFont(ShellStyle::font(17, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextDark)));
    return title;
}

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

QHBoxLayout *footer(QPushButton *cancel, QPushButton *action)
{
    cancel->setStyleSheet(ShellStyle::outlinedButtonStyle());
    action->setStyleSheet(ShellStyle::filledButtonStyle(ShellStyle::kAccent));
    for (QPushButton *b : {cancel, action}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
    }
    // Return in a field runs the action, never the cancel.
    cancel->setAutoDefault(false);
    action->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(action);
    return row;
}
} // namespace

CreateCustomerDialog::CreateCustomerDialog(QWidget *anchor)
    : BarrierDialog(anchor, true)
{
    setObjectName(QStringLiteral("CreateCustomerDialog"));
    setWindowTitle(QStringLiteral("Create New Customer"));
    setCardWidth(420);
    body()->addWidget(titleLabel(QStringLiteral("Create New Customer"), card()));
    m_name = labelledField(QStringLiteral("Customer Name"), QStringLiteral("NewCustomerName"), body(), card());
    m_number = labelledField(QStringLiteral("Customer Number"), QStringLiteral("NewCustomerNumber"), body(), card());
    m_email = labelledField(QStringLiteral("Customer Email (Optional)"), QStringLiteral("NewCustomerEmail"), body(), card());

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("CreateCustomerCancel"));
    m_create = new QPushButton(QStringLiteral("Create"), card());
    m_create->setObjectName(QStringLiteral("CreateCustomerButton"));
    body()->addLayout(footer(cancel, m_create));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this,
            [this] { Q_EMIT createRequested(m_name->text(), m_number->text(), m_email->text()); });
}

void CreateCustomerDialog::setBusy(bool busy)
{
    m_create->setText(busy ? QStringLiteral("Creating…") : QStringLiteral("Create"));
}

ReferenceDateDialog::ReferenceDateDialog(QWidget *anchor, const QDate &initial)
    : BarrierDialog(anchor, true)
    , m_calendar(new QCalendarWidget(card()))
{
    setObjectName(QStringLiteral("ReferenceDateDialog"));
    setWindowTitle(QStringLiteral("Reference Date"));
    setCardWidth(380);
    body()->addWidget(titleLabel(QStringLiteral("Select reference date"), card()));
    m_calendar->setObjectName(QStringLiteral("ReferenceDateCalendar"));
    m_calendar->setDateRange(ReceivePaymentForm::firstReferenceDate(), ReceivePaymentForm::lastReferenceDate());
    m_calendar->setSelectedDate(initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    body()->addWidget(m_calendar);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), card());
    auto *select = new QPushButton(QStringLiteral("Select"), card());
    select->setObjectName(QStringLiteral("ReferenceDateSelect"));
    body()->addLayout(footer(cancel, select));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate ReferenceDateDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}
