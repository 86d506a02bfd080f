/*
 * Runs a customer search field whose suggestions float in a box on the window. Typing, focus or a
 * tap leads to askSuggestions, which waits for a pause; showSuggestions then fills the model and
 * placeBox sizes and raises the box. A choice goes through select, which stores the customer,
 * writes its text and emits customerSelected; onFocusLost may call select too. m_generation links
 * these paths: a new search or a closed box raises it, and a waiting search that finds it changed
 * gives up.
 */
#include "ui/pos/CustomerTypeAhead.h"

#include "core/platform/Clock.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/AppStyle.h"
#include "ui/widgets/ElidingLineEdit.h"
#include "ui/widgets/ReadFailedView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kCustomerRole = Qt::UserRole + 1;
constexpr int kSelectedRole = Qt::UserRole + 2;
constexpr int kDefaultRole = Qt::UserRole + 3;
const QColor kPrimary(Palette::navy);
const QColor kSuccess(Palette::green900);
const QColor kBadgeGreen(Palette::green);

// One suggestion: the title with its DEFAULT badge, phone and e-mail below,
// the selected customer tinted with a check mark.
class SuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // placeBox reckons with the same 52 pixels a row, so the two numbers must change together.
        return {option.rect.width(), 52};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QJsonObject c = index.data(kCustomerRole).toJsonObject();
        const bool selected = index.data(kSelectedRole).toBool();
        const bool isDefault = index.data(kDefaultRole).toBool();
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor bg = selected ? QColor(kPrimary.red(), kPrimary.green(), kPrimary.blue(), 26)
                             : (option.state & QStyle::State_MouseOver ? QColor(Palette::slate100) : QColor(Qt::white));
        p->setPen(Qt::NoPen);
        p->setBrush(bg);
        p->drawRoundedRect(r, 8, 8);

        const QString title = PosLayout::suggestionTitle(c);
        QFont tf = Fonts::poppins(13, QFont::DemiBold);
        p->setFont(tf);
        p->setPen(selected ? kPrimary : QColor(Palette::slate900));
        // Room for the check mark comes off the text's right edge. In a row 300 wide, r runs from
        // 4 to 295: a selected row ends its text at 267, leaving 253 pixels for the title, an
        // unselected one at 287, leaving 273.
        const int right = r.right() - (selected ? 28 : 8);
        QRect titleRect(r.left() + 10, r.top() + 4, right - r.left() - 10, 20);
        // The badge follows the title directly, so a default customer's title first gives up 70
        // pixels for it, for example 183 instead of 253.
        const QString shown = QFontMetrics(tf).elidedText(title, Qt::ElideRight, titleRect.width() - (isDefault ? 70 : 0));
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (isDefault) {
            const int x = titleRect.left() + QFontMetrics(tf).horizontalAdvance(shown) + 8;
            QFont bf = Fonts::poppins(9, QFont::Bold);
            QRect badge(x, titleRect.top() + 3, QFontMetrics(bf).horizontalAdvance(QStringLiteral("DEFAULT")) + 12, 15);
            p->setPen(Qt::NoPen);
            p->setBrush(kBadgeGreen);
            p->drawRoundedRect(badge, 7, 7);
            p->setFont(bf);
            p->setPen(Qt::white);
            p->drawText(badge, Qt::AlignCenter, QStringLiteral("DEFAULT"));
        }
        QStringList details;
        const QString mobile = c.value(QLatin1String("mobile_no")).toString();
        const QString email = c.value(QLatin1String("email_id")).toString();
        if (!mobile.isEmpty())
            details << mobile;
        if (!email.isEmpty())
            details << email;
        if (!details.isEmpty()) {
            QFont df = Fonts::poppins(11);
            p->setFont(df);
            p->setPen(QColor(Palette::slate500));
            QRect dr(r.left() + 10, r.top() + 25, right - r.left() - 10, 18);
            p->drawText(dr, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(df).elidedText(details.join(QStringLiteral("  ·  ")), Qt::ElideRight, dr.width()));
        }
        if (selected) {
            Icons::paint(*p, Icons::Glyph::Check, QRectF(r.right() - 26, r.center().y() - 9, 18, 18), kSuccess);
        }
        p->restore();
    }
};
} // namespace

CustomerTypeAhead::CustomerTypeAhead(Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_field(new ElidingLineEdit(this))
    , m_clear(new QToolButton(m_field))
    , m_badge(new QLabel(QStringLiteral("DEFAULT"), m_field))
    , m_box(new QFrame(this))
    , m_status(new QLabel(m_box))
    , m_statusHint(new QLabel(m_box))
    , m_list(new QListView(m_box))
    , m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("CustomerTypeAhead"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the field joins this layout. The box stays out of it, so opening the list does not
    // shift the page.
    layout->addWidget(m_field);

    m_field->setObjectName(QStringLiteral("CustomerField"));
    m_field->setFont(Fonts::poppins(13));
    m_field->setMinimumHeight(40);
    // Keeps the text clear of the end where the badge or the clear button lies over the field.
    m_field->setTextMargins(8, 0, 80, 0);
    m_field->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { background: @slate100; border: 1px solid @slate200; border-radius: 10px;"
                                          " padding: 0 6px; color: @slate900; }"
                                          "QLineEdit:focus { border: 1.5px solid @navy; }")));
    m_field->installEventFilter(this);

    m_clear->setObjectName(QStringLiteral("CustomerClear"));
    m_clear->setIcon(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)));
    m_clear->setCursor(Qt::PointingHandCursor);
    // Taking the focus here would count as leaving the field, and onFocusLost would close the box.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { border: none; color: @slate500; font-size: 13px; }")));
    m_badge->setObjectName(QStringLiteral("CustomerDefaultBadge"));
    m_badge->setFont(Fonts::poppins(10, QFont::Bold));
    m_badge->setStyleSheet(Palette::sheet(QStringLiteral("background: @green; color: white; border-radius: 8px; padding: 1px 7px;")));
    auto *suffix = new QHBoxLayout(m_field);
    suffix->setContentsMargins(0, 0, 8, 0);
    suffix->addStretch(1);
    suffix->addWidget(m_badge, 0, Qt::AlignVCenter);
    suffix->addWidget(m_clear, 0, Qt::AlignVCenter);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Empties the text only: the selected customer stays.
        m_field->clear();
        refreshDecorations();
    });

    m_box->setObjectName(QStringLiteral("CustomerSuggestions"));
    m_box->setStyleSheet(Palette::sheet(QStringLiteral("#CustomerSuggestions { background: white; border: 1px solid @slate200; border-radius: 10px; }")));
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    m_status->setObjectName(QStringLiteral("CustomerSuggestionStatus"));
    m_status->setFont(Fonts::poppins(12, QFont::Medium));
    m_status->setAlignment(Qt::AlignCenter);
    m_statusHint->setFont(Fonts::poppins(11));
    AppStyle::setVariant(m_statusHint, "tone", "hint");
    m_statusHint->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_status);
    boxLayout->addWidget(m_statusHint);
    boxLayout->addWidget(m_list, 1);
    m_failed = new ReadFailedView(QStringLiteral("customers"), m_box, ReadFailedView::Size::Inline);
    // A click on it keeps the field's focus, and with it the box.
    m_failed->retryButton()->setFocusPolicy(Qt::NoFocus);
    m_failed->hide();
    // Shows the searching state before asking for a new read. setCustomers and setReadError both
    // redraw an open box, which ends that state.
    connect(m_failed, &ReadFailedView::retryRequested, this, [this] {
        m_failed->hide();
        m_status->setText(QStringLiteral("Searching customers..."));
        AppStyle::setVariant(m_status, "tone", "accent");
        m_status->show();
        placeBox();
        Q_EMIT retryRequested();
    });
    boxLayout->addWidget(m_failed);
    m_list->setObjectName(QStringLiteral("CustomerSuggestionList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SuggestionDelegate(m_list));
    m_list->setFocusPolicy(Qt::NoFocus); // a click on a suggestion keeps the field's focus
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { chooseSuggestion(index.row()); });
    m_box->hide();

    // textEdited fires for the user's typing only, so the setText calls in select and onFocusLost
    // start no search; textChanged fires for those too and keeps hint, badge and clear button in
    // step.
    connect(m_field, &QLineEdit::textEdited, this, [this] { askSuggestions(); });
    connect(m_field, &QLineEdit::textChanged, this, &CustomerTypeAhead::refreshDecorations);
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_box->isVisible() && m_model->rowCount() > 0)
            chooseSuggestion(m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0);
    });
    refreshDecorations();
}

CustomerTypeAhead::~CustomerTypeAhead()
{
    // Once placeBox has moved the box to the window, it no longer dies with this widget, so it is
    // deleted here. If the window went first and took the box along, the QPointer is null and
    // nothing is deleted twice.
    if (m_box && m_box->parentWidget() != this)
        delete m_box.data();
}

void CustomerTypeAhead::setCustomers(QList<QJsonObject> customers)
{
    m_customers = std::move(customers);
    if (m_box->isVisible())
        showSuggestions(PosLayout::filterCustomers(m_customers, m_field->text()));
}

void CustomerTypeAhead::setReadError(const QString &reason)
{
    m_readError = reason;
    m_failed->setReason(reason);
    if (m_box->isVisible())
        showSuggestions(PosLayout::filterCustomers(m_customers, m_field->text()));
}

void CustomerTypeAhead::setDefaultCustomer(const QString &name)
{
    m_defaultCustomer = name;
    refreshDecorations();
}

void CustomerTypeAhead::setSelectedCustomer(const QJsonObject &customer)
{
    m_selected = customer;
    // A focused field is in use, so its text is left alone; onFocusLost settles it against the new
    // m_selected later. No customerSelected is emitted, as the choice came from outside.
    if (!m_field->hasFocus())
        m_field->setText(customer.isEmpty() ? QString() : PosLayout::chosenText(customer));
    refreshDecorations();
}

// Depends on the text, the selection and the default, so it has to run after a change to any of
// them. fieldSuffix gives a single value, so the clear button and the badge never show together.
void CustomerTypeAhead::refreshDecorations()
{
    m_field->setPlaceholderText(PosLayout::customerHint(m_selected));
    const PosLayout::FieldSuffix suffix = PosLayout::fieldSuffix(m_field->text(), m_selected, m_defaultCustomer);
    m_clear->setVisible(suffix == PosLayout::FieldSuffix::Clear);
    m_badge->setVisible(suffix == PosLayout::FieldSuffix::DefaultBadge);
}

// Shows the searching state at once, then waits and filters. With a wait of 300 ms, a key at 0 ms
// and another at 200 ms start two waits: the first wakes at 300, finds a newer generation and
// stops; the second wakes at 500 and fills the list with the text as it is then.
QCoro::Task<> CustomerTypeAhead::askSuggestions()
{
    // The widget can be destroyed while the coroutine is suspended, so after the wait members are
    // reached only through this pointer, once it is known not to be null.
    QPointer<CustomerTypeAhead> self(this);
    const quint64 generation = ++m_generation;
    m_status->setText(QStringLiteral("Searching customers..."));
    AppStyle::setVariant(m_status, "tone", "accent");
    m_status->show();
    m_statusHint->hide();
    m_list->hide();
    m_failed->hide();
    placeBox();
    if (m_clock)
        co_await m_clock->delay(std::chrono::milliseconds(kDebounceMs));
    // Typing went on, or the field was left meanwhile.
    if (!self || generation != self->m_generation || !self->m_field->hasFocus())
        co_return;
    self->showSuggestions(PosLayout::filterCustomers(self->m_customers, self->m_field->text()));
}

// Picks one of three faces for the box: the list when something matches, the failed view when
// nothing does and a read error is set, the "No customers found" texts otherwise. Matches in
// memory are shown even with a read error.
void CustomerTypeAhead::showSuggestions(const QList<QJsonObject> &matches)
{
    m_model->clear();
    const QString selectedName = PosLayout::customerName(m_selected);
    for (const QJsonObject &c : matches) {
        auto *item = new QStandardItem(PosLayout::suggestionTitle(c));
        item->setData(c, kCustomerRole);
        item->setData(!m_selected.isEmpty() && PosLayout::customerName(c) == selectedName, kSelectedRole);
        item->setData(!m_defaultCustomer.isEmpty() && PosLayout::suggestionTitle(c) == m_defaultCustomer, kDefaultRole);
        m_model->appendRow(item);
    }
    const bool none = matches.isEmpty();
    const bool failed = none && !m_readError.isEmpty();
    m_failed->setVisible(failed);
    m_status->setVisible(none && !failed);
    m_statusHint->setVisible(none && !failed);
    m_list->setVisible(!none);
    if (none && !failed) {
        m_status->setText(QStringLiteral("No customers found"));
        AppStyle::setVariant(m_status, "tone", "title");
        m_statusHint->setText(QStringLiteral("Try a different search term"));
    }
    placeBox();
}

// Reads which of the list and the failed view is showing, so callers set that first. Running it
// repeatedly is fine for the event filters: Qt keeps one entry per filter object, so events do not
// arrive twice.
void CustomerTypeAhead::placeBox()
{
    QWidget *top = window();
    if (m_box->parentWidget() != top) {
        m_box->setParent(top);
        m_box->hide();
    }
    // The page may move under an open list (a notice pinned above it pushes
    // it down): every widget between the field and the window is watched.
    for (QWidget *w = m_field->parentWidget(); w && w != top; w = w->parentWidget())
        w->installEventFilter(this);
    const QPoint at = m_field->mapTo(top, QPoint(0, m_field->height() + 4));
    const int rows = m_list->isVisible() ? std::min(m_model->rowCount(), 6) : 0;
    // At most six rows show, plus 12 that cover the box's margins: 3 rows give 168, 10 rows give
    // 324 and scroll.
    const int height = rows > 0 ? rows * 52 + 12 : m_failed->isVisibleTo(m_box) ? m_failed->sizeHint().height() + 16 : 72;
    // Stops 8 pixels short of the window's lower edge where it can. In a window 600 high, a box at
    // y 400 is cut from 324 to 192; at y 560 only 32 would remain, so the floor of 72 applies.
    m_box->setGeometry(at.x(), at.y(), m_field->width(), std::min(height, std::max(72, top->height() - at.y() - 8)));
    m_box->raise();
    m_box->show();
}

void CustomerTypeAhead::hideBox()
{
    // Closing also makes a waiting search stale, so that it does not open the box again.
    ++m_generation;
    m_box->hide();
}

void CustomerTypeAhead::chooseSuggestion(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The focus is cleared last because its loss runs onFocusLost, which must already find the new
    // customer and its text.
    select(m_model->item(row)->data(kCustomerRole).toJsonObject());
    hideBox();
    m_field->clearFocus();
}

void CustomerTypeAhead::select(const QJsonObject &customer)
{
    // Set before the text, because setText emits textChanged and refreshDecorations then reads
    // m_selected. The signal goes last, so listeners find everything settled.
    m_selected = customer;
    m_field->setText(PosLayout::chosenText(customer));
    refreshDecorations();
    Q_EMIT customerSelected(customer);
}

// Restoring the name is silent, as the selection did not change. Falling back to the default or
// first customer goes through select and so emits customerSelected; an empty result leaves the
// selection as it was.
void CustomerTypeAhead::onFocusLost()
{
    hideBox();
    switch (PosLayout::focusLossAction(m_field->text(), m_selected)) {
    case PosLayout::FocusLossAction::RestoreSelectedName:
        m_field->setText(PosLayout::chosenText(m_selected));
        break;
    case PosLayout::FocusLossAction::EnsureSelected: {
        const QJsonObject chosen = PosLayout::defaultOrFirstCustomer(m_customers, m_defaultCustomer);
        if (!chosen.isEmpty())
            select(chosen);
        break;
    }
    case PosLayout::FocusLossAction::Nothing:
        break;
    }
    refreshDecorations();
}

bool CustomerTypeAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A tap starts a new search; the hint still names the customer.
            if (!m_selected.isEmpty() && !m_field->text().isEmpty()) {
                m_field->clear();
                refreshDecorations();
            }
            // A press that gave the field its focus has already opened the box through FocusIn.
            // This serves a press on a field that kept the focus while its box was closed.
            if (!m_box->isVisible())
                askSuggestions();
            break;
        case QEvent::FocusIn:
            askSuggestions();
            break;
        case QEvent::FocusOut:
            onFocusLost();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (m_box->isVisible())
                placeBox();
            break;
        default:
            break;
        }
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_box->isVisible()
               && watched->isWidgetType() && static_cast<QWidget *>(watched)->isAncestorOf(m_field)) {
        // A widget above the field moved or changed size, which can shift the field on the window
        // without a Move event of its own.
        placeBox();
    }
    return QWidget::eventFilter(watched, event);
}
