/*
 * Builds the list of remembered identifiers as a fixed header above a scroll area of rows, and
 * reports what the user does through signals. The card changes nothing itself: choosing, removing
 * and closing are only announced, and the listener answers, for instance by passing a new list to
 * setEntries(), which rebuilds the rows from nothing. The rows emit the card's signals directly
 * through a pointer to it. The height methods measure the header and the current rows, so ask them
 * again after the entries change.
 */
#include "ui/login/QuickAccessCard.h"

#include "ui/style/Icons.h"
#include "ui/login/LoginStyle.h"
#include "core/login/LoginRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Any type other than phone or username, an empty one included, falls back to the e-mail glyph.
// labelFor() makes the same choice for the text, so a new type has to be added to both.
Icons::Glyph glyphFor(const QString &type)
{
    if (type == LoginRules::kPhone)
        return Icons::Glyph::Phone;
    if (type == LoginRules::kUsername)
        return Icons::Glyph::Person;
    return Icons::Glyph::Email;
}

// One row; a click anywhere but on the remove button chooses it. Rows never
// take the keyboard focus, so a click leaves it on the identifier field.
class EntryRow : public QWidget
{
public:
    EntryRow(const RememberedIdentifiers::Entry &entry, QuickAccessCard *card, QWidget *parent)
        : QWidget(parent)
        , m_entry(entry)
        , m_card(card)
    {
        using namespace LoginStyle;
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent() needs that to
        // draw and clear its highlight.
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("quickAccessRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 6, 6);
        row->setSpacing(10);

        auto *tile = new QLabel(this);
        tile->setFixedSize(30, 30);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(rgba(kNavy, 0.08)));
        tile->setPixmap(Icons::pixmap(glyphFor(entry.type), 16, kNavy));
        row->addWidget(tile);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_name = new QLabel(this);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setFont(LoginStyle::typeface(13, QFont::DemiBold));
        m_name->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kTextDark)));
        m_name->setMinimumWidth(40);
        // The layout ignores the text's own width, so a long identifier is shortened instead of
        // widening the row past the card, where no horizontal scroll bar would reach it.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Its whole text until the row knows its width: the row's height counts it.
        m_name->setText(entry.identifier);
        auto *kind = new QLabel(QuickAccessCard::labelFor(entry.type), this);
        kind->setFont(LoginStyle::typeface(11));
        kind->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kLabelGrey)));
        texts->addWidget(m_name);
        texts->addWidget(kind);
        row->addLayout(texts, 1);

        auto *remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("quickAccessRemove"));
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setIcon(Icons::icon(Icons::Glyph::Close, 14, kLabelGrey));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        row->addWidget(remove);
        // The lambda needs its own copy, because the entry parameter is a reference that may be
        // gone by the time of the click.
        const QString id = entry.identifier;
        // The button takes its own mouse events, so removing an entry does not also choose it.
        // With the card as context, the connection ends when the card does.
        QObject::connect(remove, &QToolButton::clicked, card, [card, id] { Q_EMIT card->removeRequested(id); });
        setToolTip(entry.identifier);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // Shortened from the stored identifier and not from the label's present text, so a row
        // that grows wider gets its letters back. The layout has already given the label its new
        // width when this runs.
        m_name->setText(m_name->fontMetrics().elidedText(m_entry.identifier, Qt::ElideRight, m_name->width()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Letting go outside the row cancels the choice. The strings are passed by reference out
        // of this row, so it has to live until the listeners return; setEntries() sees to that
        // with deleteLater().
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Q_EMIT m_card->entryChosen(m_entry.identifier, m_entry.type);
    }
    void paintEvent(QPaintEvent *e) override
    {
        if (underMouse()) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(LoginStyle::kFieldFill);
            p.drawRoundedRect(rect(), 8, 8);
        }
        QWidget::paintEvent(e);
    }

private:
    RememberedIdentifiers::Entry m_entry;
    QuickAccessCard *m_card;
    QLabel *m_name;
};

} // namespace

QuickAccessCard::QuickAccessCard(QWidget *parent)
    : QFrame(parent)
{
    using namespace LoginStyle;
    setObjectName(QStringLiteral("quickAccessCard"));
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("#quickAccessCard { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(rgb(kBorder)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(4);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(6, 0, 0, 0);
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::History, 16, kNavy));
    header->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Quick Access"), this);
    title->setFont(LoginStyle::typeface(13, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kNavy)));
    header->addWidget(title);
    header->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("quickAccessCount"));
    m_count->setFont(LoginStyle::typeface(11));
    m_count->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kLabelGrey)));
    header->addWidget(m_count);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("quickAccessClose"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 14, kLabelGrey));
    // Only asks to be closed; the card does not hide itself.
    connect(close, &QToolButton::clicked, this, &QuickAccessCard::closeRequested);
    header->addWidget(close);
    col->addWidget(m_header);

    // Made without a parent, since the scroll area takes ownership in setWidget().
    m_rowsHost = new QWidget;
    m_rowsHost->setObjectName(QStringLiteral("quickAccessRows"));
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("quickAccessScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Keeps the rows as wide as the viewport, which is the width their names are shortened to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setProperty("variant", QStringLiteral("plain"));
    m_scroll->setWidget(m_rowsHost);
    // Has to come after setWidget(), which turns the background fill on; with it off here and on
    // the viewport, the card's white shows through.
    m_rowsHost->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);
}

int QuickAccessCard::naturalHeight() const
{
    return heightAround(m_rowsHost->sizeHint().height());
}

int QuickAccessCard::smallestHeight() const
{
    // Without entries only the header and the spacing around it count.
    return heightAround(m_rowWidgets.isEmpty() ? 0 : m_rowWidgets.first()->sizeHint().height());
}

int QuickAccessCard::heightAround(int rows) const
{
    // The border (a frame drawn by the sheet), the margins, the header and the rows.
    ensurePolished();
    // The frame width comes from the style sheet, so it is right only once the widget has been
    // polished.
    const QMargins m = layout()->contentsMargins();
    // With a border of 1, margins of 8, spacing of 4, a header of 20 and rows of 50, this gives 2
    // + 8 + 20 + 4 + 50 + 8 = 92.
    return 2 * frameWidth() + m.top() + m_header->sizeHint().height() + layout()->spacing() + rows + m.bottom();
}

QString QuickAccessCard::labelFor(const QString &type)
{
    if (type == LoginRules::kPhone)
        return QStringLiteral("Phone");
    if (type == LoginRules::kUsername)
        return QStringLiteral("Username");
    return QStringLiteral("Email");
}

QWidget *QuickAccessCard::rowAt(int index) const
{
    // Gives null for an index out of range instead of asserting.
    return m_rowWidgets.value(index);
}

void QuickAccessCard::setEntries(const QList<RememberedIdentifiers::Entry> &entries)
{
    m_entries = entries;
    // takeAt() hands over the layout item but not its widget, so the two are freed separately; the
    // loop ends when the layout is empty and returns null.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop, and until then the old row would still be drawn
            // over the new ones.
            w->hide();
            // Not a plain delete: this call may come from a signal of the very row or button being
            // replaced, whose handler is still running.
            w->deleteLater();
        }
        delete item;
    }
    m_rowWidgets.clear();
    for (int i = 0; i < entries.size(); ++i) {
        // Lines go only between rows: three entries make five widgets in the layout. That is why
        // rows are looked up in m_rowWidgets and not by layout position.
        if (i > 0) {
            auto *line = new QFrame(m_rowsHost);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(LoginStyle::rgb(LoginStyle::kBorder)));
            m_rows->addWidget(line);
        }
        auto *row = new EntryRow(entries.at(i), this, m_rowsHost);
        m_rowWidgets.append(row);
        m_rows->addWidget(row);
    }
    m_count->setText(QString::number(entries.size()) + QStringLiteral(" saved"));
}
