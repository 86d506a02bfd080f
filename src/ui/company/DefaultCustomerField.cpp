/*
 * Builds a text field whose content is the default customer, with a list of matching customers
 * that floats under it inside a host widget. A change of the text, typed or set by code, goes
 * through one textChanged handler, which stores it and hands it to the model behind the list. The
 * event filter on the field opens, steps through and closes the list. Picking a row writes its
 * name back through the same handler and then settles the stored values. The list is parented to
 * the host, so both are held by guarded pointers and the destructor removes the list.
 */
#include "ui/company/DefaultCustomerField.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include "core/company/CustomerSuggestionModel.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Upper bound in pixels for the floating list; placeList() may make it lower still.
constexpr int kMaxListHeight = 350;

// One suggestion: the name, then the phone number and the e-mail address when
// there are any, and a check mark for the current default customer.
class SuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives 1 to 3. The count has to match the lines that paint() draws, since sizeHint() turns it
    // into the row height.
    static int lines(const QModelIndex &index)
    {
        int n = 1;
        if (!index.data(CustomerSuggestionModel::MobileRole).toString().isEmpty())
            ++n;
        if (!index.data(CustomerSuggestionModel::EmailRole).toString().isEmpty())
            ++n;
        return n;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // 8 pixels above and 8 below, 20 for the name and 17 for each further line: a customer
        // with phone number and e-mail address gets 16 + 20 + 2 * 17 = 70, one with neither gets
        // 36.
        return QSize(option.rect.width(), 16 + 20 + (lines(index) - 1) * 17);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view shares its painter between rows, so the pen and font set here must be undone by
        // restore() at the end.
        p->save();
        const QRect r = option.rect;
        const bool current = index.data(CustomerSuggestionModel::CurrentRole).toBool();
        QColor background = Qt::white;
        // Selection wins over hover, so the row reached with the arrow keys stays marked while the
        // mouse rests on it.
        if (option.state & QStyle::State_Selected)
            background = QColor(Palette::navyMist);
        else if (option.state & QStyle::State_MouseOver)
            background = QColor(Palette::paper);
        p->fillRect(r, background);
        p->setPen(QColor(Palette::paleGrey));
        p->drawLine(r.bottomLeft(), r.bottomRight());

        const int checkSpace = current ? 30 : 0;
        const int left = r.left() + 14;
        // 14 pixels stay free on either side, and 30 more for the check mark of the current
        // customer: a row 300 wide leaves 272 for text, or 242 with the mark.
        const int width = r.width() - 28 - checkSpace;
        int y = r.top() + 8;

        QFont name = ShellStyle::font(14, QFont::DemiBold);
        p->setFont(name);
        p->setPen(ShellStyle::kTextDark);
        const QString shown = index.data(Qt::DisplayRole).toString();
        p->drawText(QRect(left, y, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(name).elidedText(shown, Qt::ElideRight, width));
        y += 20;

        QFont small = ShellStyle::font(12);
        p->setFont(small);
        p->setPen(ShellStyle::kTextMid);
        // y moves on only when a line is drawn, so without a phone number the e-mail address takes
        // its place and leaves no gap.
        for (int role : {int(CustomerSuggestionModel::MobileRole), int(CustomerSuggestionModel::EmailRole)}) {
            const QString line = index.data(role).toString();
            if (line.isEmpty())
                continue;
            p->drawText(QRect(left, y, width, 17), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(small).elidedText(line, Qt::ElideRight, width));
            y += 17;
        }
        if (current) {
            const QPixmap tick = Icons::pixmap(Icons::Glyph::CheckBadge, 18, ShellStyle::kGreen);
            p->drawPixmap(r.right() - 14 - 18, r.center().y() - 9, tick);
        }
        p->restore();
    }
};

QLabel *badge(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(Palette::sheet(QStringLiteral("background: @paleSlate; color: @slate500; border-radius: 6px; padding: 1px 6px;"
                                    " font-family: Inter; font-size: 10px; font-weight: 600;")));
    return l;
}

} // namespace

// Without an overlay host the field itself holds the list. m_host must stay declared before
// m_list, because the list is created with it as parent.
DefaultCustomerField::DefaultCustomerField(QWidget *overlayHost, QWidget *parent)
    : QWidget(parent)
    , m_host(overlayHost ? overlayHost : this)
    , m_edit(new QLineEdit(this))
    , m_loadingLine(new QLabel(this))
    , m_list(new QListView(m_host))
    , m_model(new CustomerSuggestionModel(this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(8);
    auto *label = new QLabel(QStringLiteral("Default Customer"), this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: @slate700;")));
    labelRow->addWidget(label);
    labelRow->addWidget(badge(QStringLiteral("Optional"), this));
    labelRow->addStretch(1);
    col->addLayout(labelRow);

    m_edit->setObjectName(QStringLiteral("defaultCustomerField"));
    m_edit->setPlaceholderText(QStringLiteral("Search or select default customer..."));
    m_edit->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate500)), QLineEdit::LeadingPosition);
    m_edit->setMinimumHeight(40);
    m_edit->setClearButtonEnabled(true);
    col->addWidget(m_edit);

    m_loadingLine->setObjectName(QStringLiteral("customersLoadingLine"));
    m_loadingLine->setTextFormat(Qt::PlainText);
    m_loadingLine->setText(QStringLiteral("Loading customers..."));
    m_loadingLine->setStyleSheet(Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;")));
    m_loadingLine->hide();
    col->addWidget(m_loadingLine);

    m_list->setObjectName(QStringLiteral("customerSuggestions"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SuggestionDelegate(m_list));
    // A click on a row must not take the focus from the field: FocusOut hides the list, which
    // would then be gone before clicked() arrives.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(Palette::sheet(QStringLiteral("QListView { background: white; border: 1px solid @slate200; border-radius: 10px; }")));
    m_list->hide();

    // Runs for setText() as well as for typing. The focus check keeps a name filled in by code
    // from popping the list open.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_defaultCustomer = text;
        m_model->setFilterText(text);
        m_model->setCurrentCustomer(text);
        if (m_edit->hasFocus())
            showSuggestions();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { chooseSuggestion(index.row()); });
    m_edit->installEventFilter(this);
    m_host->installEventFilter(this);
}

DefaultCustomerField::~DefaultCustomerField()
{
    // The host can outlive this field, so it must not keep it as a filter. If the host went first,
    // both pointers are null and the delete below does nothing.
    if (m_host && m_host != this)
        m_host->removeEventFilter(this);
    // The list lives in the host; it goes with this field.
    delete m_list.data();
}

// The name is kept in m_chosen even when typed text stays in the field. Filling the field runs the
// textChanged handler, which makes the name the default customer too.
void DefaultCustomerField::setChosenCustomer(const QString &name)
{
    m_chosen = name;
    // Shown once the record is there, unless something was typed already.
    if (m_edit->text().isEmpty() && !name.isEmpty())
        m_edit->setText(name);
}

void DefaultCustomerField::setCustomers(QList<CustomerRecord> customers)
{
    m_model->setCustomers(std::move(customers));
    // An open list is placed again to fit the new rows, or hidden when none match; a closed one
    // stays closed.
    if (suggestionsShown())
        showSuggestions();
}

void DefaultCustomerField::setCustomersLoading(bool loading)
{
    m_loading = loading;
    m_loadingLine->setVisible(loading);
}

QListView *DefaultCustomerField::suggestionList() const
{
    return m_list.data();
}

bool DefaultCustomerField::suggestionsShown() const
{
    return m_list && m_list->isVisible();
}

void DefaultCustomerField::chooseSuggestion(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy is taken because setText() below refilters the model, after which `row` may mean
    // another customer.
    const CustomerRecord customer = m_model->customerAt(row);
    const QString shown = CustomerSuggestionModel::shownName(customer);
    // The text goes first: its handler sets m_defaultCustomer to the bare customerName, and the
    // lines below then replace that with the shown name.
    m_edit->setText(customer.customerName);
    m_defaultCustomer = shown;
    m_chosen = shown;
    m_model->setCurrentCustomer(shown);
    // Hiding comes last, since setText() shows the list again while the field has the focus.
    hideSuggestions();
}

void DefaultCustomerField::showSuggestions()
{
    if (!m_list || !m_host)
        return;
    if (m_model->rowCount() == 0) {
        hideSuggestions();
        return;
    }
    placeList();
    m_list->show();
    // Raised above the host's other children, which would otherwise be able to cover it.
    m_list->raise();
}

void DefaultCustomerField::hideSuggestions()
{
    if (m_list)
        m_list->hide();
}

void DefaultCustomerField::placeList()
{
    const QPoint below = m_edit->mapTo(m_host, QPoint(0, m_edit->height() + 4));
    const int windowWidth = window() ? window()->width() : m_host->width();
    // At least as wide as the field, or 35% of the window if that is more: in a window 1200 wide,
    // a field of 300 gets a list of 420.
    const int width = std::max(m_edit->width(), static_cast<int>(windowWidth * 0.35));
    // Starts at 2 for the border's top and bottom pixel. Adding stops once the limit is reached,
    // so a long list isn't measured to its end: rows of 70 stop after five, at 352, and the height
    // becomes 350.
    int content = 2;
    for (int row = 0; row < m_model->rowCount() && content < kMaxListHeight; ++row)
        content += m_list->sizeHintForRow(row);
    const int room = std::max(80, m_host->height() - below.y() - 8);
    const int height = std::min({content, kMaxListHeight, room});
    // Shifts the list left when it would pass the host's right edge. The inner max keeps the upper
    // bound from falling below 0, which std::clamp doesn't allow.
    const int x = std::clamp(below.x(), 0, std::max(0, m_host->width() - width));
    m_list->setGeometry(x, below.y(), width, height);
}

bool DefaultCustomerField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && m_list) {
        switch (event->type()) {
        case QEvent::FocusIn:
            showSuggestions();
            break;
        case QEvent::FocusOut:
            hideSuggestions();
            break;
        case QEvent::MouseButtonPress:
            if (!m_list->isVisible())
                showSuggestions();
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            const int rows = m_model->rowCount();
            // -1 stands for no current row, so the first Down goes to row 0, and so does the first
            // Up.
            const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
            if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && rows > 0) {
                if (!m_list->isVisible())
                    showSuggestions();
                const int next = key->key() == Qt::Key_Down ? std::min(rows - 1, current + 1) : std::max(0, current - 1);
                m_list->setCurrentIndex(m_model->index(next));
                return true;
            }
            // Enter is used up only when a row is marked in the open list; otherwise it goes on to
            // the field.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_list->isVisible() && current >= 0) {
                chooseSuggestion(current);
                return true;
            }
            // The first Escape closes just the list. Passed on, it could reach a surrounding
            // QDialog, which closes on it.
            if (key->key() == Qt::Key_Escape && m_list->isVisible()) {
                hideSuggestions();
                return true;
            }
            break;
        }
        default:
            break;
        }
    } else if (watched == m_host && event->type() == QEvent::Resize) {
        // The list's position is worked out only when it is shown, so it would no longer fit under
        // the field after a resize.
        hideSuggestions();
    }
    return QWidget::eventFilter(watched, event);
}
