#include "ui/invoices/SalesReturnDialogParts.h"

#include "ui/style/Palette.h"
#include "core/format/Money.h"
#include "ui/widgets/BusySpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);
const QColor kAmber = QColor::fromRgba(Palette::amber);
const QColor kGrey = QColor::fromRgba(Palette::grey);

QLabel *chipLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(InvoiceDialogStyle::chip(color));
    return label;
}

QPushButton *stepButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString stepStyle(const QColor &color, bool enabled)
{
    const QColor c = enabled ? color : kGrey;
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 8px;"
                          " font-family: Inter; font-size: 18px; font-weight: 700; }")
        .arg(QStringLiteral("rgba(%1, %2, %3, 0.10)").arg(c.red()).arg(c.green()).arg(c.blue()), c.name());
}

} // namespace

namespace InvoiceDialogStyle {

QString filledButton(const QColor &fill, int radius)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                          " padding: 10px 16px; font-family: Inter; font-size: 14px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:disabled { background: #CBD5E1; color: #F8FAFC; }")
        .arg(fill.name())
        .arg(radius)
        .arg(fill.lighter(115).name());
}

QString chip(const QColor &color)
{
    return QStringLiteral("QLabel { background: rgba(%1, %2, %3, 0.12); color: %4; border-radius: 6px;"
                          " padding: 3px 8px; font-family: Inter; font-size: 12px; font-weight: 600; }")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.darker(115).name());
}

QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("font-family: Inter; ") + style);
    return l;
}

BusySpinner *buttonSpinner(QPushButton *button, Qt::Alignment alignment)
{
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 0, 14, 0);
    auto *spinner = new BusySpinner(18, QColor(Qt::white), button);
    row->addWidget(spinner, 1, alignment);
    spinner->hide();
    return spinner;
}

} // namespace InvoiceDialogStyle

ReturnItemCard::ReturnItemCard(const ReturnItemRow &row, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("ReturnItemCard"));
    setStyleSheet(QStringLiteral("#ReturnItemCard { background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    m_name = new QLabel(row.itemName.isString() ? row.itemName.toString() : QStringLiteral("Unknown Item"), this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 14px; font-weight: 600; color: #0F172A;"));
    // At most two lines.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(m_name);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    m_rate = chipLabel(Money::ugx(row.rate), kGreen, this);
    chips->addWidget(m_rate);
    const QString batch = row.batchNo.isString() ? row.batchNo.toString() : QString();
    if (!batch.isEmpty()) {
        m_batch = chipLabel(QStringLiteral("Batch: ") + batch, kAmber, this);
        chips->addWidget(m_batch);
    }
    m_max = chipLabel(QStringLiteral("Max: %1").arg(qint64(std::trunc(row.maxReturnable))), kGrey, this);
    chips->addWidget(m_max);
    chips->addStretch(1);
    column->addLayout(chips);

    auto *bottom = new QHBoxLayout;
    m_minus = stepButton(QStringLiteral("\u2212"), this);
    m_minus->setObjectName(QStringLiteral("ReturnMinus"));
    m_qty = new QLabel(this);
    m_qty->setAlignment(Qt::AlignCenter);
    m_qty->setMinimumWidth(40);
    m_qty->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 15px; font-weight: 700; color: #0F172A;"));
    m_plus = stepButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ReturnPlus"));
    bottom->addWidget(m_minus);
    bottom->addWidget(m_qty);
    bottom->addWidget(m_plus);
    bottom->addStretch(1);
    auto *subtotalCaption = new QLabel(QStringLiteral("Subtotal:"), this);
    subtotalCaption->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; color: #64748B;"));
    m_subtotal = new QLabel(this);
    m_subtotal->setTextFormat(Qt::PlainText);
    m_subtotal->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 14px; font-weight: 700; color: %1;").arg(kGreen.name()));
    bottom->addWidget(subtotalCaption);
    bottom->addWidget(m_subtotal);
    column->addLayout(bottom);

    connect(m_minus, &QPushButton::clicked, this, [this] { Q_EMIT stepped(-1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { Q_EMIT stepped(+1); });
    showRow(row);
}

void ReturnItemCard::showRow(const ReturnItemRow &row)
{
    m_qty->setText(QString::number(qint64(std::trunc(row.qty))));
    m_subtotal->setText(Money::ugx(row.subtotal()));
    const bool canLower = row.qty > 0.0;
    const bool canRaise = row.qty < row.maxReturnable;
    m_minus->setEnabled(canLower);
    m_minus->setStyleSheet(stepStyle(kRed, canLower));
    m_plus->setEnabled(canRaise);
    m_plus->setStyleSheet(stepStyle(kGreen, canRaise));
}
