/*
 * Makes the style strings and small widgets used by the invoice dialogs, and the card that shows
 * one returnable item. The card keeps no quantity of its own: its step buttons emit a change of -1
 * or +1, the owner applies it to its data and hands the new row back through showRow. Name, rate,
 * batch and limit are set once in the constructor, so a row that differs in those needs a new
 * card.
 */
#include "ui/invoices/SalesReturnDialogParts.h"

#include "ui/style/Palette.h"
#include "core/format/Cents.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"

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

// Each chip has a style sheet of its own, because its colour differs from chip to chip while the
// card's sheet goes by object name.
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

// A card's one style sheet; a step button turns grey while it cannot step.
QString cardSheet()
{
    // All three values go into one arg call, so %3 is filled in both places, as text and border
    // colour, over a 10% tint of the same colour.
    const auto step = [](const QString &selector, const QColor &c) {
        return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %3; border-radius: 8px;"
                              " font-family: Inter; font-size: 18px; font-weight: 700; }")
            .arg(selector, ShellStyle::rgba(c, 0.10), c.name());
    };
    // The arg call belongs to the first string alone and colours the subtotal. The grey rule
    // carries :disabled, which makes it more specific than the red and green rules, so it wins
    // while a button is off.
    return Palette::sheet(QStringLiteral(
               "#ReturnItemCard { background: @slate50; border: 1px solid @slate200; border-radius: 12px; }"
               "QLabel#ReturnItemName { font-family: Inter; font-size: 14px; font-weight: 600; color: @slate900; }"
               "QLabel#ReturnQty { font-family: Inter; font-size: 15px; font-weight: 700; color: @slate900; }"
               "QLabel#ReturnSubtotalCaption { font-family: Inter; font-size: 12px; color: @slate500; }"
               "QLabel#ReturnSubtotal { font-family: Inter; font-size: 14px; font-weight: 700; color: %1; }"))
               .arg(kGreen.name())
        + step(QStringLiteral("QPushButton#ReturnMinus"), kRed) + step(QStringLiteral("QPushButton#ReturnPlus"), kGreen)
        + step(QStringLiteral("QPushButton#ReturnMinus:disabled, QPushButton#ReturnPlus:disabled"), kGrey);
}

} // namespace

namespace InvoiceDialogStyle {

// Palette::sheet handles the @ names, then the chained arg calls fill %1 to %3 in order; the hover
// colour is the fill made 15% brighter. SalesReturnDialog narrows these rules by replacing the
// word "QPushButton", so each selector here must go on starting with it.
QString filledButton(const QColor &fill, int radius)
{
    return Palette::sheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                          " padding: 10px 16px; font-family: Inter; font-size: 14px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:disabled { background: @slate300; color: @slate50; }"))
        .arg(fill.name())
        .arg(radius)
        .arg(fill.lighter(115).name());
}

// The channels are written out singly because the background needs an alpha: pure red gives
// rgba(255, 0, 0, 0.12). The text uses the colour with its brightness divided by 1.15, to stand
// out from the tint.
QString chip(const QColor &color)
{
    return QStringLiteral("QLabel { background: rgba(%1, %2, %3, 0.12); color: %4; border-radius: 6px;"
                          " padding: 3px 8px; font-family: Inter; font-size: 12px; font-weight: 600; }")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.darker(115).name());
}

// `style` holds bare declarations without a selector or braces. They follow the font family, so
// they can replace it.
QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("font-family: Inter; ") + style);
    return l;
}

// The spinner is placed by a layout set on the button itself, so it follows the button's size and
// is deleted with it. A widget can have one layout only, so call this once per button and not on a
// button that already has one.
BusySpinner *buttonSpinner(QPushButton *button, Qt::Alignment alignment)
{
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 0, 14, 0);
    auto *spinner = new BusySpinner(18, QColor(Qt::white), button);
    row->addWidget(spinner, 1, alignment);
    // Without an explicit hide the spinner would appear together with the button; it now waits for
    // setVisible(true).
    spinner->hide();
    return spinner;
}

} // namespace InvoiceDialogStyle

ReturnItemCard::ReturnItemCard(const ReturnItemRow &row, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("ReturnItemCard"));
    setStyleSheet(cardSheet());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    // A name that is not a string, null included, reads "Unknown Item"; an empty string stays
    // empty.
    m_name = new QLabel(row.itemName.isString() ? row.itemName.toString() : QStringLiteral("Unknown Item"), this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setObjectName(QStringLiteral("ReturnItemName"));
    // At most two lines.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(m_name);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    m_rate = chipLabel(Cents::ugx(row.rate), kGreen, this);
    chips->addWidget(m_rate);
    // A missing, null or empty batch number all end as an empty string, which leaves out the chip
    // and keeps m_batch null.
    const QString batch = row.batchNo.isString() ? row.batchNo.toString() : QString();
    if (!batch.isEmpty()) {
        m_batch = chipLabel(QStringLiteral("Batch: ") + batch, kAmber, this);
        chips->addWidget(m_batch);
    }
    // The limit is cut to a whole number for display, so 3.9 reads "Max: 3".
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
    m_qty->setObjectName(QStringLiteral("ReturnQty"));
    m_plus = stepButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("ReturnPlus"));
    bottom->addWidget(m_minus);
    bottom->addWidget(m_qty);
    bottom->addWidget(m_plus);
    bottom->addStretch(1);
    auto *subtotalCaption = new QLabel(QStringLiteral("Subtotal:"), this);
    subtotalCaption->setObjectName(QStringLiteral("ReturnSubtotalCaption"));
    m_subtotal = new QLabel(this);
    m_subtotal->setTextFormat(Qt::PlainText);
    m_subtotal->setObjectName(QStringLiteral("ReturnSubtotal"));
    bottom->addWidget(subtotalCaption);
    bottom->addWidget(m_subtotal);
    column->addLayout(bottom);

    // The buttons just report the step. The shown quantity stays as it is until the owner calls
    // showRow.
    connect(m_minus, &QPushButton::clicked, this, [this] { Q_EMIT stepped(-1); });
    connect(m_plus, &QPushButton::clicked, this, [this] { Q_EMIT stepped(+1); });
    // Fills the quantity, the subtotal and the button states, which have been left blank until
    // here.
    showRow(row);
}

void ReturnItemCard::showRow(const ReturnItemRow &row)
{
    // Cut toward zero like the limit chip, so 2.7 reads "2"; the subtotal comes from the row and
    // not from this shown number.
    m_qty->setText(QString::number(qint64(std::trunc(row.qty))));
    m_subtotal->setText(Cents::ugx(row.subtotal()));
    // The limits are tested on the row's own values, not the cut ones. With a limit of 3, quantity
    // 0 allows plus alone, 1 and 2 allow both, and 3 allows minus alone; a limit of 0 disables
    // both.
    const bool canLower = row.qty > 0.0;
    const bool canRaise = row.qty < row.maxReturnable;
    m_minus->setEnabled(canLower);
    m_plus->setEnabled(canRaise);
}
