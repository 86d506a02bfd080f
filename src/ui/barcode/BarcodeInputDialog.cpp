/*
 * Builds the dialog for typing a code and runs it as a coroutine that yields the text or nothing.
 * The Add button and Enter in the field both lead to submit(), which keeps the text and accepts;
 * Cancel rejects. The awaiting coroutine then reads the result and the kept text, and disposes of
 * the dialog itself.
 */
#include "ui/barcode/BarcodeInputDialog.h"

#include "ui/widgets/DialogAwait.h"
#include "ui/style/Palette.h"
#include "ui/style/AppStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QIcon barcodeIcon(const QColor &colour)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    int x = 2;
    // Each bar is followed by a gap of one pixel: widths 2, 1, 3 start at x = 2, 5 and 7.
    for (int w : {2, 1, 3, 1, 1, 2, 1, 3}) {
        p.drawRect(x, 3, w, 14);
        x += w + 1;
    }
    return QIcon(pm);
}

} // namespace

BarcodeInputDialog::BarcodeInputDialog(QWidget *anchor)
    : BarrierDialog(anchor)
    , m_field(new QLineEdit(this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("BarcodeInputDialog"));
    setCardWidth(380);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(card());
    icon->setPixmap(barcodeIcon(QColor(Palette::navy)).pixmap(22, 22));
    auto *title = new QLabel(QStringLiteral("Enter Barcode"), card());
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(18);
    tf.setWeight(QFont::Bold);
    title->setFont(tf);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    body()->addLayout(titleRow);

    auto *line = new QLabel(QStringLiteral("Scan barcode or enter manually"), card());
    line->setTextFormat(Qt::PlainText);
    AppStyle::setVariant(line, "tone", "hint");
    body()->addWidget(line);

    m_field->setObjectName(QStringLiteral("BarcodeInputField"));
    m_field->setPlaceholderText(QStringLiteral("Enter barcode number"));
    m_field->addAction(barcodeIcon(QColor(Palette::slate500)), QLineEdit::LeadingPosition);
    // These hints only steer an on-screen keyboard. They filter nothing, so letters from a
    // hardware keyboard still enter the field.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
    m_field->setMinimumHeight(38);
    body()->addWidget(m_field);

    // Neither button answers Enter by itself: Enter in the field submits.
    m_add->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_add->setObjectName(QStringLiteral("BarcodeInputAdd"));
    m_cancel->setObjectName(QStringLiteral("BarcodeInputCancel"));
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(Palette::sheet(QStringLiteral("color: @red; border: none; padding: 8px 14px;")));
    m_add->setStyleSheet(
        Palette::sheet(QStringLiteral("color: white; background: @navy; border-radius: 8px; padding: 8px 18px; font-weight: 600;")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    body()->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &BarcodeInputDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &BarcodeInputDialog::submit);
    // Focus given to the dialog itself lands in the field, ready for typing or a scanner.
    setFocusProxy(m_field);
}

void BarcodeInputDialog::submit()
{
    // As typed: no trimming and no other check; nothing happens while empty.
    const QString text = m_field->text();
    if (text.isEmpty())
        return;
    // Stored before accept(), so that whatever reacts to the closing already finds the text in
    // code().
    m_code = text;
    accept();
}

QCoro::Task<std::optional<QString>> BarcodeInputDialog::showBarcodeInputDialog(QWidget *context)
{
    auto *dialog = new BarcodeInputDialog(context);
    // The dialog can be destroyed during the wait; the guard then turns null and the result is no
    // code.
    QPointer<BarcodeInputDialog> guard(dialog);
    dialog->open();
    dialog->m_field->setFocus(Qt::OtherFocusReason);
    const int result = co_await awaitDialog(dialog);
    std::optional<QString> code;
    // Any result but Accepted leaves the optional empty, so a caller can tell a cancelled dialog
    // from an entered code.
    if (guard && result == QDialog::Accepted)
        code = guard->code();
    // Deleted later, not at once, because the coroutine may be resumed from within one of the
    // dialog's own signals.
    if (guard)
        guard->deleteLater();
    co_return code;
}
