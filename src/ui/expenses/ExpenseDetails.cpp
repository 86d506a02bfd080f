/*
 * Shows one posted expense claim, either as a pane or as a panel that slides over the sheet from
 * the right. The details view rebuilds its whole content whenever it is given a claim and keeps a
 * copy, which its print buttons send out by signal; it neither prints nor closes anything itself.
 * The overlay puts a Panel-mode view in a frame, dims the sheet behind it, and uses one animation
 * for both ways: forward to enter, backward to leave. Every geometry change goes through place(),
 * which works from the sheet's contents rect, the window width and m_offset, so these must be up
 * to date before it runs.
 */
#include "ui/expenses/ExpenseDetails.h"
#include "ui/style/Icons.h"

#include "ui/expenses/ExpenseKit.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace ExpenseUi;
using namespace Kit;
using Control = Icons::Glyph;

// The mode is fixed for the view's life and decides where the total, the close button and the
// print button go. The layout stays empty until setExpense() fills it.
ExpenseDetailsView::ExpenseDetailsView(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(mode == Mode::Pane ? QStringLiteral("ExpenseDetailsPane") : QStringLiteral("ExpenseDetailPanelContent"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// Builds everything anew instead of updating labels, so no widget pointer taken from an earlier
// call should be kept. Pane puts the total in the header and the print button at the end of the
// scrolled body; Panel puts a close button in the header, the total in a box at the top of the
// body and the print button in a footer.
void ExpenseDetailsView::setExpense(const PostedExpense &expense)
{
    // The copy outlives the caller's reference; the print buttons need it long after this call has
    // returned.
    m_expense = expense;
    clearLayout(m_layout);

    // Header.
    auto *header = new QWidget(this);
    auto *head = new QHBoxLayout(header);
    head->setContentsMargins(16, 14, 12, 14);
    head->setSpacing(10);
    head->addWidget(iconBox(ExpenseIcon::Receipt, kNavy, true, 40, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    if (m_mode == Mode::Pane) {
        titles->addWidget(label(QStringLiteral("Expense Details"), 16, QFont::Bold, kText, header));
        titles->addWidget(label(expense.name, 12, QFont::Normal, kMuted, header));
    } else {
        titles->addWidget(label(expense.name, 16, QFont::Bold, kText, header));
        QLabel *employee = label(expense.employeeName, 12, QFont::Normal, kMuted, header);
        // With its width hint ignored, a long employee name cannot widen the header and push the
        // close button out of the panel.
        employee->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(employee);
    }
    head->addLayout(titles, 1);
    if (m_mode == Mode::Pane) {
        QLabel *total = label(money(expense.grandTotal), 17, QFont::Bold, kNavy, header);
        // Both modes give the total the same object name, so one lookup finds it in either.
        total->setObjectName(QStringLiteral("DetailTotal"));
        head->addWidget(total);
    } else {
        auto *close = new QToolButton(header);
        close->setObjectName(QStringLiteral("DetailClose"));
        close->setIcon(Icons::icon(Control::Close, 16, ShellStyle::kTitleGrey));
        close->setFixedSize(32, 32);
        close->setCursor(Qt::PointingHandCursor);
        close->setProperty("variant", QStringLiteral("round"));
        connect(close, &QToolButton::clicked, this, &ExpenseDetailsView::closeRequested);
        head->addWidget(close);
    }
    m_layout->addWidget(header);

    // Body.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The selector reaches the scroll area, its viewport's child and so the body, letting the
    // surface behind show through instead of a filled background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 4, 16, 16);
    col->setSpacing(14);
    if (m_mode == Mode::Panel) {
        auto *totalBox = new QFrame(body);
        totalBox->setObjectName(QStringLiteral("DetailTotalBox"));
        totalBox->setStyleSheet(QStringLiteral("QFrame#DetailTotalBox { background: %1; border-radius: 12px; }")
                                    .arg(ShellStyle::rgba(kNavy, 0.08)));
        auto *row = new QHBoxLayout(totalBox);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(label(QStringLiteral("Total Amount"), 13, QFont::DemiBold, kMuted, totalBox));
        row->addStretch(1);
        QLabel *total = label(money(expense.grandTotal), 17, QFont::Bold, kNavy, totalBox);
        total->setObjectName(QStringLiteral("DetailTotal"));
        row->addWidget(total);
        col->addWidget(totalBox);
    }
    const QList<QWidget *> rows{
        buildDetailRow(QStringLiteral("Reference"), expense.name, body),
        buildDetailRow(QStringLiteral("Employee"), expense.employeeName, body),
        buildDetailRow(QStringLiteral("Date"), expense.date, body),
        buildDetailRow(QStringLiteral("Payment Mode"), expense.modeOfPayment, body),
        buildDetailRow(QStringLiteral("Company"), expense.company, body),
        buildDetailRow(QStringLiteral("Station"), expense.station, body),
        buildDetailRow(QStringLiteral("Account"), expense.account, body),
    };
    col->addWidget(buildDetailSection(rows, Icons::pixmap(Control::Person, 18, kNavy), QStringLiteral("Basic Information"),
                                      body));
    QList<QWidget *> cards;
    for (int i = 0; i < expense.items.size(); ++i)
        cards << buildExpenseItemCard(expense.items.at(i), i, body);
    const QString count = QString::number(expense.items.size());
    col->addWidget(buildDetailSection(cards, Icons::pixmap(Icons::Glyph::Receipt, 18, kNavy),
                                      m_mode == Mode::Pane ? QStringLiteral("Expense Items (") + count + u')'
                                                           : QStringLiteral("Items (") + count + u')',
                                      body));
    if (m_mode == Mode::Pane) {
        QPushButton *print = filledButton(QStringLiteral("Print Expense"), Control::Printer, kNavy, body);
        print->setObjectName(QStringLiteral("PrintExpense"));
        // Reads m_expense at the moment of the click; capturing the `expense` reference instead
        // would leave it dangling once setExpense() returns.
        connect(print, &QPushButton::clicked, this, [this] {
            if (m_expense)
                Q_EMIT printRequested(*m_expense);
        });
        col->addWidget(print);
    }
    // The scroll area stretches the body to at least its own height; this takes up the spare space
    // so that a short claim stays at the top with its rows unspread.
    col->addStretch(1);
    scroll->setWidget(body);
    m_layout->addWidget(scroll, 1);

    // The footer is added to the outer layout, not the scrolled body, so Print stays in view
    // however many items the claim has.
    if (m_mode == Mode::Panel) {
        // The action button: always "Print".
        auto *footer = new QWidget(this);
        auto *f = new QHBoxLayout(footer);
        f->setContentsMargins(16, 10, 16, 14);
        QPushButton *print = filledButton(QStringLiteral("Print"), Control::Printer, kNavy, footer);
        print->setObjectName(QStringLiteral("DetailPrint"));
        connect(print, &QPushButton::clicked, this, [this] {
            if (m_expense)
                Q_EMIT printRequested(*m_expense);
        });
        f->addWidget(print);
        m_layout->addWidget(footer);
    }
}

// Stacks ready-made widgets in a card under an icon and a title. The children arrive with another
// parent and are handed to the section, which then owns and deletes them. An empty list gives a
// card with only its heading.
QWidget *ExpenseDetailsView::buildDetailSection(const QList<QWidget *> &children, const QPixmap &icon,
                                                const QString &title, QWidget *parent)
{
    QFrame *section = card(QStringLiteral("DetailSection"), parent);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *picture = new QLabel(section);
    picture->setPixmap(icon);
    head->addWidget(picture);
    QLabel *heading = label(title, 14, QFont::Bold, kText, section);
    heading->setObjectName(QStringLiteral("DetailSectionTitle"));
    head->addWidget(heading, 1);
    col->addLayout(head);
    for (QWidget *child : children) {
        child->setParent(section);
        col->addWidget(child);
    }
    return section;
}

QWidget *ExpenseDetailsView::buildDetailRow(const QString &labelText, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *l = label(labelText, 11, QFont::Normal, kMuted, row);
    // A fixed label column makes the values of separate rows line up, since each row has a layout
    // of its own.
    l->setFixedWidth(80);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *v = label(value, 13, QFont::DemiBold, kText, row);
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addWidget(v, 1, Qt::AlignTop);
    return row;
}

// `index` counts from 0 and the badge from 1, so the first item shows 1. The item is raw JSON,
// read only through the PostedExpenseItem helpers. An empty description gets no label, which
// leaves the claim type alone on the left.
QWidget *ExpenseDetailsView::buildExpenseItemCard(const QJsonValue &item, int index, QWidget *parent)
{
    auto *c = new QFrame(parent);
    c->setObjectName(QStringLiteral("ExpenseItemCard"));
    c->setStyleSheet(QStringLiteral("QFrame#ExpenseItemCard { background: %1; border-radius: 10px; }").arg(ShellStyle::rgb(kPanel)));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    QLabel *number = label(QString::number(index + 1), 11, QFont::Bold, Qt::white, c);
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(22, 22);
    // The radius is half of the 22-pixel side, which turns the square badge into a circle.
    number->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(ShellStyle::rgb(kNavy)));
    h->addWidget(number, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(PostedExpenseItem::claimType(item), 13, QFont::DemiBold, kText, c));
    const QString description = PostedExpenseItem::description(item);
    if (!description.isEmpty()) {
        QLabel *d = label(description, 12, QFont::Normal, kMuted, c);
        d->setWordWrap(true);
        text->addWidget(d);
    }
    h->addLayout(text, 1);
    h->addWidget(label(money(PostedExpenseItem::amount(item)), 13, QFont::Bold, kText, c), 0, Qt::AlignTop);
    return c;
}

ExpenseDetailOverlay::ExpenseDetailOverlay(QWidget *sheet)
    : QWidget(sheet)
    , m_sheet(sheet)
    , m_frame(new QFrame(this))
    , m_details(new ExpenseDetailsView(ExpenseDetailsView::Mode::Panel, m_frame))
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ExpenseDetailOverlay"));
    m_frame->setObjectName(QStringLiteral("ExpenseDetailPanel"));
    m_frame->setStyleSheet(QStringLiteral("QFrame#ExpenseDetailPanel { background: white; border-radius: 16px; }"));
    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(0, 4, 0, 0);
    col->addWidget(m_details);
    m_slide->setDuration(300);
    // The animated value is the share of the panel's width by which it is shifted right: 1.0 at
    // the start of the entry, 0.0 at rest. With the cubic curve, half the time (150 ms) already
    // brings it to 0.125; played backward, the exit starts slowly and speeds up.
    m_slide->setStartValue(1.0);
    m_slide->setEndValue(0.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        place();
    });
    // Only the end of a backward run hides the overlay; a finished entry leaves it standing.
    // hidden() comes after hide(), so its receivers already find the overlay invisible.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_slide->direction() == QAbstractAnimation::Backward) {
            hide();
            Q_EMIT hidden();
        }
    });
    // The overlay is in no layout of the sheet, so it must watch the sheet's events to keep
    // covering it.
    sheet->installEventFilter(this);
    hide();
}

// Depends on the window's width, not the sheet's: 1199 gives 450, 1200 gives 600.
int ExpenseDetailOverlay::panelWidth() const
{
    return m_windowWidth >= 1200 ? 600 : 450;
}

void ExpenseDetailOverlay::setWindowWidth(int width)
{
    m_windowWidth = width;
    place();
}

// Covers the sheet's contents first, because width() and height() below must be the new ones. At
// rest the panel keeps 12 pixels free on the right, top and bottom: in a 1000 by 700 area with a
// 450 panel, x is 538 and the height 676. At offset 0.5, x is 538 + 225 = 763. The height is held
// at 0 for areas lower than 24.
void ExpenseDetailOverlay::place()
{
    setGeometry(m_sheet->contentsRect());
    const int w = panelWidth();
    const int x = width() - w - 12 + int(m_offset * w);
    m_frame->setGeometry(x, 12, w, std::max(0, height() - 24));
}

// The panel is filled and placed at its starting offset before show(), so it never appears with
// the previous claim or at its resting place. Called while already open, it starts the entry again
// with the new claim.
void ExpenseDetailOverlay::slideIn(const PostedExpense &expense)
{
    m_details->setExpense(expense);
    // Stopping an exit midway does not emit finished(), so the handler cannot hide the overlay
    // that is about to be shown.
    m_slide->stop();
    m_slide->setDirection(QAbstractAnimation::Forward);
    m_offset = 1.0;
    place();
    show();
    raise();
    m_slide->start();
}

void ExpenseDetailOverlay::slideOut()
{
    // An overlay that is not visible has nothing to slide, and hidden() is not emitted a second
    // time.
    if (!isVisible())
        return;
    m_slide->stop();
    m_slide->setDirection(QAbstractAnimation::Backward);
    m_slide->setCurrentTime(int(300 * (1.0 - m_offset)));
    m_slide->start();
}

void ExpenseDetailOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, 128));
}

// An ignored mouse event would pass on to the parent, here the sheet, so both press and release
// are accepted.
void ExpenseDetailOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the scrim takes taps without reacting
}

void ExpenseDetailOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

// Only follows the sheet's size and margins; the event is not consumed, so the sheet still handles
// it itself.
bool ExpenseDetailOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sheet && (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange))
        place();
    return QWidget::eventFilter(watched, event);
}
