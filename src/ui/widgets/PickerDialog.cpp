/*
 * Puts a scroll area on the dialog's card and sizes it by hand: the width is set by the subclass,
 * the height is what the content needs or what the window leaves, whichever is less. The subclass
 * fills the content layout and sizes the card in the hostResized() hook, which runs before the
 * dialog is shown and again on each resize of the covered window. The footer lies outside the
 * scroll area, so its height is taken off the room for the content.
 */
#include "ui/widgets/PickerDialog.h"

#include "ui/style/ShellStyle.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PickerDialog::PickerDialog(QWidget *anchor)
    : BarrierDialog(anchor, true)
    , m_watched(anchor ? anchor->window() : nullptr)
{
    // Keep page style sheets that cascade from the window off the card's content.
    setStyleSheet(QStringLiteral(
        "QLabel, QWidget#PickerContent, QWidget#PickerColumn, QWidget#PickerFooter { background: transparent; }"));
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    m_scroll = new QScrollArea(card());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setProperty("variant", QStringLiteral("plain"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("PickerContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    body()->addWidget(m_scroll);
    if (m_watched)
        m_watched->installEventFilter(this);
}

int PickerDialog::hostWidth() const
{
    // Without a window to cover, the primary screen's free area stands in for it, and a fixed size
    // if there is no screen either.
    if (m_watched)
        return m_watched->width();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 1280;
}

int PickerDialog::hostHeight() const
{
    if (m_watched)
        return m_watched->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 800;
}

void PickerDialog::setCardGeometry(int width, const QMargins &margins)
{
    // Widths under 200 are raised to it: 150 gives a card of 200.
    m_cardWidth = std::max(200, width);
    // Kept as well as applied, since the height left for the content is worked out from these
    // margins on each refit.
    m_margins = margins;
    if (layout())
        layout()->setContentsMargins(margins);
    refit();
}

void PickerDialog::refit()
{
    // The width comes first because wrapped text needs more height on a narrower card.
    setCardWidth(m_cardWidth);
    m_content->setFixedWidth(m_cardWidth);
    if (m_footer) {
        const QMargins c = m_contentLayout->contentsMargins();
        // The footer takes its side and bottom margins from the content, so its buttons line up
        // with what is above them.
        m_footer->layout()->setContentsMargins(c.left(), 0, c.right(), c.bottom());
    }
    // Brings the layout up to date, so that the size hint read next counts widgets just added or
    // changed.
    m_contentLayout->activate();
    const int wanted = m_content->sizeHint().height();
    const int footer = m_footer ? m_footer->sizeHint().height() : 0;
    // A window 700 high with margins of 24 and a footer of 68 leaves 584: content of 900 scrolls
    // within 584, content of 300 gets its 300. At least 160 is kept, even where the window leaves
    // less.
    const int room = std::max(160, hostHeight() - m_margins.top() - m_margins.bottom() - footer);
    m_scroll->setFixedHeight(std::min(wanted, room));
}

QLabel *PickerDialog::label(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ShellStyle::rgb(color)));
    return l;
}

QToolButton *PickerDialog::roundButton(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setFixedSize(32, 32);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("variant", QStringLiteral("round"));
    return b;
}

// The header is part of the scrolling content, unlike the footer, so it scrolls away with it. The
// subtitle label is handed back so that the caller can change its text later.
QLabel *PickerDialog::addHeader(const QPixmap &icon, const QString &title, const QString &subtitle)
{
    using namespace ShellStyle;
    auto *header = new QHBoxLayout;
    auto *iconLabel = new QLabel(m_content);
    iconLabel->setPixmap(icon);
    header->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(title, 18, QFont::Bold, kTextDark, m_content));
    QLabel *subtitleLabel = label(subtitle, 13, QFont::Normal, kTextMid, m_content);
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    QToolButton *close = roundButton(QStringLiteral("closeButton"), QStringLiteral("×"), m_content);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    m_contentLayout->addLayout(header);
    return subtitleLabel;
}

QPushButton *PickerDialog::addFooter()
{
    using namespace ShellStyle;
    // Below the scrolling content, so that the actions stay in view however
    // tall the content grows.
    m_footer = new QWidget(card());
    m_footer->setObjectName(QStringLiteral("PickerFooter"));
    auto *footer = new QHBoxLayout(m_footer);
    footer->setSpacing(12);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("outlined"));
    auto *applyButton = new QPushButton(QStringLiteral("Apply"), m_footer);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    applyButton->setProperty("variant", QStringLiteral("primary"));
    for (QPushButton *b : std::initializer_list<QPushButton *>{cancel, applyButton}) {
        // Push buttons in a dialog are auto-default, so Enter pressed in another widget could
        // click one of them; this turns that off.
        b->setAutoDefault(false);
        b->setFixedHeight(44);
        b->setCursor(Qt::PointingHandCursor);
        footer->addWidget(b, 1);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    body()->addWidget(m_footer);
    // The new footer takes height from the content, so the scroll area has to be fitted again.
    refit();
    return applyButton;
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        hostResized();
    // The resize is only observed here; whether the event is consumed is left to the base class.
    return BarrierDialog::eventFilter(watched, event);
}

void PickerDialog::showEvent(QShowEvent *event)
{
    // Sized before the base class shows the dialog. The constructor could not do this, as a
    // virtual call there does not reach the subclass.
    hostResized();
    BarrierDialog::showEvent(event);
}
