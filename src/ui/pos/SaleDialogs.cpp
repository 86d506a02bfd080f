/*
 * Builds two small card dialogs for the selling screen: one shows the change due after a paid
 * sale, the other shows that a queued sale is being retried. Both fill the card supplied by
 * BarrierDialog from top to bottom, and share one label helper. Neither computes nor posts
 * anything; the amount and the attempt number come from the caller and are fixed as text during
 * construction.
 */
#include "ui/pos/SaleDialogs.h"

#include "core/format/Money.h"
#include "ui/pos/SaleColors.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel *centred(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps Qt from guessing rich text, so characters such as < in a message show
    // literally.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}
} // namespace

ChangeDialog::ChangeDialog(QWidget *context, double change)
    : BarrierDialog(context, false)
{
    setObjectName(QStringLiteral("ChangeDialog"));
    const SaleColors c = SaleColors::light();
    setCardWidth(360);
    // The text stays empty because the pixmap set below becomes the label's content. A fixed 56 px
    // square with a 28 px radius, half its side, draws as a circle.
    auto *tick = centred(QString(),
                         QStringLiteral("QLabel { color: white; background: %1; border-radius: 28px;"
                                        " font-size: 30px; font-weight: 700; min-width: 56px; max-width: 56px;"
                                        " min-height: 56px; max-height: 56px; }")
                             .arg(c.green.name()),
                         card());
    tick->setPixmap(Icons::pixmap(Icons::Glyph::Check, 30, Qt::white));
    body()->addWidget(tick, 0, Qt::AlignHCenter);
    body()->addWidget(centred(QStringLiteral("Payment Successful!"),
                              QStringLiteral("QLabel { font-size: 19px; font-weight: 700; color: %1; }").arg(c.text.name()),
                              card()));
    auto *box = new QFrame(card());
    // The style sheet below selects by this name, so the border and background apply to the frame
    // and not to the labels inside it.
    box->setObjectName(QStringLiteral("ChangeBox"));
    box->setStyleSheet(Palette::sheet(QStringLiteral("#ChangeBox { background: @green/22; border: 1px solid @green/80;"
                                      " border-radius: 12px; }")));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(centred(QStringLiteral("Change Due"), QStringLiteral("QLabel { color: %1; }").arg(c.hint.name()), box));
    m_amount = centred(QStringLiteral("UGX ") + Money::formatCurrency(change),
                       QStringLiteral("QLabel { font-size: 26px; font-weight: 800; color: %1; }").arg(c.green.name()), box);
    m_amount->setObjectName(QStringLiteral("ChangeAmount"));
    boxLayout->addWidget(m_amount);
    body()->addWidget(box);
    body()->addWidget(centred(QStringLiteral("Please give the customer their change"),
                              QStringLiteral("QLabel { color: %1; }").arg(c.hint.name()), card()));
    m_ok = new QPushButton(QStringLiteral("OK"), card());
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setMinimumHeight(40);
    m_ok->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                       " font-weight: 700; }")
                            .arg(c.green.name()));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    body()->addWidget(m_ok);
}

// Returns before the dialog is visible and does not wait for the cashier. The dialog deletes
// itself once finished, so a caller that keeps the result needs a QPointer, not a raw pointer.
ChangeDialog *showChangeDialog(QWidget *context, double change)
{
    auto *dialog = new ChangeDialog(context, change);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // Opens on the next pass of the event loop, after the caller has the pointer. With the dialog
    // as context object, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog] { dialog->open(); });
    return dialog;
}

// Adds no button and connects nothing to the end of the retry, so whoever creates the dialog
// closes it when the outcome is known.
RetryProgressDialog::RetryProgressDialog(QWidget *context, qint64 attempt)
    : BarrierDialog(context, false)
{
    setObjectName(QStringLiteral("RetryProgressDialog"));
    const SaleColors c = SaleColors::light();
    setCardWidth(320);
    auto *spinner = new QProgressBar(card());
    // An equal minimum and maximum of 0 makes Qt show a busy indicator, as a retry has no
    // measurable progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    body()->addWidget(spinner);
    body()->addWidget(centred(QStringLiteral("Retrying transaction..."),
                              QStringLiteral("QLabel { font-size: 16px; font-weight: 600; color: %1; }").arg(c.text.name()),
                              card()));
    // The number is shown as passed, without adding one: 3 gives "Attempt 3".
    m_attempt = centred(QStringLiteral("Attempt %1").arg(attempt), QStringLiteral("QLabel { color: %1; }").arg(c.hint.name()),
                        card());
    m_attempt->setObjectName(QStringLiteral("AttemptLabel"));
    body()->addWidget(m_attempt);
}
