#include "ui/pos/PaymentLineRow.h"

#include "core/pos/CheckoutRules.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/widgets/LayoutTools.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(12, QFont::DemiBold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTitleGrey)));
    return l;
}

QString fieldStyle(bool error)
{
    return QStringLiteral("QLineEdit, QComboBox { background: white; border: 1px solid %1; border-radius: 8px;"
                          " padding: 6px 8px; color: %2; }")
        .arg(error ? Palette::sheet(QStringLiteral("@red")) : ShellStyle::rgb(ShellStyle::kBorder),
             ShellStyle::rgb(ShellStyle::kTextDark));
}

} // namespace

PaymentLineRow::PaymentLineRow(const QStringList &modes, QWidget *parent)
    : QFrame(parent)
    , m_mode(new QComboBox(this))
    , m_amount(new QLineEdit(this))
    , m_remove(new QToolButton(this))
    , m_amountError(new QLabel(this))
    , m_referenceBlock(new QWidget(this))
    , m_reference(new QLineEdit(m_referenceBlock))
    , m_referenceError(new QLabel(m_referenceBlock))
{
    setObjectName(QStringLiteral("paymentLine"));
    setStyleSheet(QStringLiteral("#paymentLine { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder)));

    m_mode->setObjectName(QStringLiteral("modeCombo"));
    m_mode->addItems(modes);
    m_mode->setStyleSheet(fieldStyle(false));
    m_amount->setObjectName(QStringLiteral("amountField"));
    // Whatever is typed or pasted stays, whole: a text that is not an amount
    // (a paste too long for one included) is named under the field, never
    // cut, dropped key by key nor read as some other amount.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setStyleSheet(fieldStyle(false));
    auto *prefix = new QLabel(QStringLiteral("UGX "), this);
    prefix->setTextFormat(Qt::PlainText);
    prefix->setFont(ShellStyle::font(13, QFont::DemiBold));

    m_remove->setObjectName(QStringLiteral("removeButton"));
    m_remove->setIcon(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::red)));
    m_remove->setToolTip(QStringLiteral("Remove"));
    m_remove->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { color: @red; border: 1px solid @redPale; border-radius: 8px;"
                                           " background: @redTint; padding: 4px 8px; font-weight: 700; }")));

    m_reference->setObjectName(QStringLiteral("referenceField"));
    m_reference->setPlaceholderText(QStringLiteral("Enter reference number"));
    // The two reasons keep their room while they are hidden, and stand as tall
    // whatever they say: nothing in the panel moves as they come and go.
    m_referenceError->setObjectName(QStringLiteral("referenceError"));
    m_referenceError->setTextFormat(Qt::PlainText);
    m_referenceError->setStyleSheet(Palette::sheet(QStringLiteral("color: @red; font-size: 11px;")));
    m_referenceError->ensurePolished();
    m_referenceError->setFixedHeight(m_referenceError->fontMetrics().height() + 2);
    Kit::keepRoom(m_referenceError);
    m_amountError->setObjectName(QStringLiteral("amountError"));
    m_amountError->setTextFormat(Qt::PlainText);
    m_amountError->setWordWrap(true);
    m_amountError->setStyleSheet(Palette::sheet(QStringLiteral("color: @red; font-size: 11px;")));
    m_amountError->ensurePolished();
    m_amountError->setFixedHeight(2 * m_amountError->fontMetrics().lineSpacing() + 2);
    m_amountError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Kit::keepRoom(m_amountError);
    m_amountError->setVisible(false);
    // The amount field keeps its width whether the line can be removed or not.
    Kit::keepRoom(m_remove);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *modeBox = new QVBoxLayout;
    modeBox->setSpacing(4);
    modeBox->addWidget(caption(QStringLiteral("Payment Mode"), this));
    modeBox->addWidget(m_mode);
    modeBox->addStretch(1); // a word under the amount never pulls the mode away from its caption
    auto *amountBox = new QVBoxLayout;
    amountBox->setSpacing(4);
    amountBox->addWidget(caption(QStringLiteral("Amount"), this));
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(4);
    amountRow->addWidget(prefix);
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(m_remove);
    amountBox->addLayout(amountRow);
    amountBox->addWidget(m_amountError);
    amountBox->addStretch(1);
    top->addLayout(modeBox, 1);
    top->addLayout(amountBox, 1);
    column->addLayout(top);

    auto *refColumn = new QVBoxLayout(m_referenceBlock);
    refColumn->setContentsMargins(0, 0, 0, 0);
    refColumn->setSpacing(4);
    refColumn->addWidget(caption(QStringLiteral("Reference Number"), m_referenceBlock));
    refColumn->addWidget(m_reference);
    refColumn->addWidget(m_referenceError);
    // Kept for a cash mode too: choosing another mode moves nothing.
    Kit::keepRoom(m_referenceBlock);
    column->addWidget(m_referenceBlock);

    connect(m_mode, &QComboBox::activated, this, [this](int index) { Q_EMIT modeChosen(m_mode->itemText(index)); });
    connect(m_amount, &QLineEdit::textEdited, this, &PaymentLineRow::amountEdited);
    connect(m_reference, &QLineEdit::textEdited, this, &PaymentLineRow::referenceEdited);
    connect(m_remove, &QToolButton::clicked, this, &PaymentLineRow::removeRequested);
}

void PaymentLineRow::setLine(const PaymentEntry &line, const QString &amountText, const QString &referenceText,
                          bool removable, const QString &amountError)
{
    {
        const QSignalBlocker block(m_mode);
        const int index = m_mode->findText(line.mode, Qt::MatchExactly);
        m_mode->setCurrentIndex(index);
        // A mode that is not among the offered ones (no modes at all) still shows.
        m_mode->setPlaceholderText(index < 0 ? line.mode : QString());
    }
    if (m_amount->text() != amountText)
        m_amount->setText(amountText);
    m_remove->setVisible(removable);
    const QString amountStyle = fieldStyle(!amountError.isEmpty());
    if (m_amount->styleSheet() != amountStyle)
        m_amount->setStyleSheet(amountStyle);
    m_amountError->setText(amountError);
    m_amountError->setVisible(!amountError.isEmpty());

    const bool needsReference = !CheckoutRules::isCashMode(line.mode);
    m_referenceBlock->setVisible(needsReference);
    if (m_reference->text() != referenceText)
        m_reference->setText(referenceText);
    const bool missing = CheckoutRules::isReferenceMissing(line);
    const QString style = fieldStyle(missing);
    if (m_reference->styleSheet() != style)
        m_reference->setStyleSheet(style);
    m_referenceError->setVisible(missing);
    m_referenceError->setText(QStringLiteral("Reference number is required for ") + line.mode);
}
