/*
 * Builds the form that moves stock from one warehouse to another, on top of StockFormDialog, which
 * supplies the item rows, the footer and the submit button. A choice of warehouse or date is
 * stored in a member first, and the choosers, the rows' stock source and the footer are then
 * brought in line with the members. Submitting checks those members, sends one request and closes
 * the form if the transfer succeeded or may have been recorded. The form can close during a wait,
 * so its coroutines test that it still exists before they touch it again.
 */
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/LateOutcome.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/StillOpen.h"
#include "ui/transfers/MaterialRequestStyle.h"
#include "ui/style/Palette.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

const QColor kBlue(Palette::sky);
const QColor kGreen(Palette::green800);
const QColor kNeutral(Palette::slate400);
const QColor kText(Palette::gray800);
const QColor kHint(Palette::gray500);
// Item data role under which refillChoosers stores the cost centre text and the delegate's paint
// reads it; with different roles the second line would stay blank.
constexpr int kCostCenterRole = Qt::UserRole + 1;

// A warehouse option: its name and, in small type, its cost centre.
class WarehouseOptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fits what paint draws: 4 pixels of margin, an 18 pixel name line, a 16 pixel cost centre
    // line and 4 pixels below make 42 of the 44.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {260, 44}; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->fillRect(option.rect, (option.state & QStyle::State_Selected) ? QColor(Palette::blue50) : Qt::white);
        QFont f = option.font;
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(kText);
        const QRect r = option.rect.adjusted(10, 4, -10, -4);
        p->drawText(QRect(r.left(), r.top(), r.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        f.setPixelSize(11);
        f.setWeight(QFont::Normal);
        p->setFont(f);
        p->setPen(kHint);
        p->drawText(QRect(r.left(), r.top() + 18, r.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(kCostCenterRole).toString());
        p->restore();
    }
};

// The calendar of the posting date: a light month view with OK and Cancel.
class PostingCalendarDialog : public BarrierDialog
{
public:
    PostingCalendarDialog(QWidget *anchor, const QDate &today)
        : BarrierDialog(anchor, true)
        , m_calendar(new QCalendarWidget(card()))
    {
        setObjectName(QStringLiteral("PostingCalendarDialog"));
        setCardWidth(380);
        m_calendar->setMinimumDate(QDate(2020, 1, 1));
        m_calendar->setMaximumDate(QDate(2030, 1, 1));
        m_calendar->setSelectedDate(today);
        m_calendar->setGridVisible(false);
        m_calendar->setStyleSheet(Palette::sheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: @navy; }"
                                                 "QCalendarWidget QAbstractItemView { selection-background-color: @navy;"
                                                 " background: white; color: @gray800; }")));
        body()->addWidget(m_calendar);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, card());
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Double-clicking a day or pressing Enter on it accepts at once, without OK.
        connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
        body()->addWidget(buttons);
    }
    QDate selectedDate() const { return m_calendar->selectedDate(); }

private:
    QCalendarWidget *m_calendar;
};

} // namespace

// The order matters: refillChoosers writes into the combo boxes and the date button, so
// buildChoosers must have made them and m_postingDate must be set before it runs.
MaterialTransferDialog::MaterialTransferDialog(QString baseUrl, QWidget *context, AppContext &app)
    : StockFormDialog(std::move(baseUrl), context, app, WarehouseKey::Name,
                      Texts{QStringLiteral("MaterialTransferDialog"), QStringLiteral("Material Transfer"),
                            QStringLiteral("Transfer stock between warehouses"), QStringLiteral("Transfer Items"),
                            QStringLiteral("Click \"Add Item\" to add items to the transfer"), QStringLiteral("Transfer")})
{
    const QDate today = app.clock.today();
    m_postingDate = today.toString(QStringLiteral("yyyy-MM-dd"));
    setTopPart(buildChoosers());
    refillChoosers();
    // The rows' stock figures are the source warehouse's once one is chosen.
    connect(&loader(), &StockItemLoader::changed, this, &MaterialTransferDialog::applySource);
    // The base constructor has already redrawn once, but virtual calls made there reach only the
    // base versions. This call is the first that goes through this class's contentLoading,
    // canSubmit and extraFooterLines.
    redraw();
    loadData();
}

// Runs after a new choice of source and on each change the loader reports. With no source chosen,
// it clears the rows' source only if one is set.
void MaterialTransferDialog::applySource()
{
    if (m_sourceWarehouse)
        rows().setSource(StockSource{*m_sourceWarehouse});
    else if (rows().source())
        rows().setSource(std::nullopt);
}

// The box gets its parent when buildChoosers adds it to a layout. The new combo comes back through
// `combo`, which must not be null.
QFrame *MaterialTransferDialog::warehouseBox(const QString &labelText, const QString &hint, const QColor &accent,
                                             QComboBox **combo)
{
    auto *box = new QFrame;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 6, 12, 6);
    col->setSpacing(2);
    col->addWidget(label(labelText, 11, 600, accent, box));
    auto *c = new QComboBox(box);
    c->setPlaceholderText(hint);
    c->setItemDelegate(new WarehouseOptionDelegate(c));
    c->setMinimumHeight(30);
    c->setStyleSheet(Palette::sheet(QStringLiteral("QComboBox { border: none; background: transparent; color: @gray800; font-size: 14px;"
                                    " font-weight: 600; }")));
    col->addWidget(c);
    *combo = c;
    return box;
}

QWidget *MaterialTransferDialog::buildChoosers()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_sourceBox = warehouseBox(QStringLiteral("Source Warehouse"), QStringLiteral("Select Source"), kBlue, &m_source);
    // refillChoosers builds its style selector from this object name, so the name must be set
    // before the first refill or the border would not reach the box.
    m_sourceBox->setObjectName(QStringLiteral("SourceBox"));
    m_source->setObjectName(QStringLiteral("SourceChooser"));
    m_targetBox = warehouseBox(QStringLiteral("Target Warehouse"), QStringLiteral("Select Target"), kGreen, &m_target);
    m_targetBox->setObjectName(QStringLiteral("TargetBox"));
    m_target->setObjectName(QStringLiteral("TargetChooser"));
    layout->addWidget(m_sourceBox, 1);
    layout->addWidget(m_targetBox, 1);
    // activated fires only when the user picks an entry, not when code changes the index, so the
    // clear and setCurrentIndex calls in refillChoosers do not loop back into the setters.
    connect(m_source, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { setSourceWarehouse(m_source->itemData(i).toString()); });
    connect(m_target, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { setTargetWarehouse(m_target->itemData(i).toString()); });

    auto *dateBox = new QFrame(row);
    dateBox->setObjectName(QStringLiteral("DateBox"));
    dateBox->setFixedWidth(160);
    dateBox->setStyleSheet(Palette::sheet(QStringLiteral("#DateBox { border: 1px solid @slate300; border-radius: 10px; }")));
    auto *dateCol = new QVBoxLayout(dateBox);
    dateCol->setContentsMargins(12, 6, 12, 6);
    dateCol->setSpacing(2);
    dateCol->addWidget(label(QStringLiteral("Posting Date"), 11, 600, kHint, dateBox));
    m_dateButton = new QPushButton(dateBox);
    m_dateButton->setObjectName(QStringLiteral("PostingDateButton"));
    m_dateButton->setCursor(Qt::PointingHandCursor);
    m_dateButton->setIcon(QIcon(Icons::pixmap(Icons::Glyph::Calendar, 16, kText)));
    m_dateButton->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { border: none; text-align: left; color: @gray800;"
                                               " font-size: 13px; font-weight: 600; }")));
    connect(m_dateButton, &QPushButton::clicked, this, [this] { selectDate(); });
    dateCol->addWidget(m_dateButton);
    layout->addWidget(dateBox);
    return row;
}

// Rebuilds both lists together, since each leaves out the warehouse chosen in the other: with Main
// as source and Shop as target, the source list lacks Shop and the target list lacks Main. It also
// writes the date button's text, which is why setPostingDate calls it.
void MaterialTransferDialog::refillChoosers()
{
    m_refilling = true;
    const auto fill = [this](QComboBox *combo, const std::optional<QString> &chosen, const std::optional<QString> &other) {
        combo->clear();
        for (const MaterialRequestWarehouse &w :
             TransferWarehouses::optionsExcluding(m_warehouses, other.value_or(QString())))
        {
            combo->addItem(w.name, w.name);
            combo->setItemData(combo->count() - 1, TransferWarehouses::optionCostCenterText(w), kCostCenterRole);
        }
        // clear() dropped the selection, so it is found again by name. findData gives -1 when
        // nothing matches, and the combo then shows its placeholder while the member keeps the
        // choice.
        combo->setCurrentIndex(chosen ? combo->findData(*chosen) : -1);
    };
    fill(m_source, m_sourceWarehouse, m_targetWarehouse);
    fill(m_target, m_targetWarehouse, m_sourceWarehouse);
    const auto border = [](QFrame *box, const QColor &accent, bool chosen) {
        // QLabel derives from QFrame, so a rule without the object name would draw a border around
        // the box's label too.
        box->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1.5px solid %2; border-radius: 10px; }")
                               .arg(box->objectName(), rgba(chosen ? accent : kNeutral, 77)));
    };
    border(m_sourceBox, kBlue, m_sourceWarehouse.has_value());
    border(m_targetBox, kGreen, m_targetWarehouse.has_value());
    m_dateButton->setText(QStringLiteral("  ") + m_postingDate);
    m_refilling = false;
}

void MaterialTransferDialog::setSourceWarehouse(const QString &name)
{
    m_sourceWarehouse = name;
    refillChoosers();
    applySource();
    redraw();
}

// Does not call applySource, because the rows' stock figures depend on the source alone.
void MaterialTransferDialog::setTargetWarehouse(const QString &name)
{
    m_targetWarehouse = name;
    refillChoosers();
    redraw();
}

// An invalid date gives an empty string here, which submitMaterialTransfer replaces with today's
// date.
void MaterialTransferDialog::setPostingDate(const QDate &date)
{
    m_postingDate = date.toString(QStringLiteral("yyyy-MM-dd"));
    refillChoosers();
}

void MaterialTransferDialog::loadData()
{
    loader().loadStockData();
    fetchWarehouses();
}

// A failed fetch tells the user and keeps the list already held. Either way the loading flag is
// dropped, so a failure does not leave the form on its loading page.
QCoro::Task<> MaterialTransferDialog::fetchWarehouses()
{
    QPointer<MaterialTransferDialog> self(this);
    m_isLoadingWarehouses = true;
    redraw();
    const StockRequestService service = this->service();
    Notifier *notifier = &app().notifier;
    MaterialRequestWarehouseFetch got = co_await service.fetchWarehouses();
    // The form may have been destroyed during the wait, so no member may be read before this test.
    if (!self)
        co_return;
    if (!got.ok) {
        qCWarning(lcMaterialRequests).noquote() << "Error fetching warehouses:" << got.errorText;
        if (notifier)
            notifier->error(QStringLiteral("Error loading warehouses: ") + got.errorText, 4000);
    } else {
        self->m_warehouses = std::move(got.warehouses);
    }
    self->m_isLoadingWarehouses = false;
    self->refillChoosers();
    self->redraw();
}

QString MaterialTransferDialog::getCostCenterFromWarehouse(const QString &name) const
{
    return TransferWarehouses::costCenterOf(m_warehouses, name);
}

// Adds the warehouse download to what the base waits for. The flag starts out true, so the loading
// page is up from this class's first redraw.
bool MaterialTransferDialog::contentLoading() const
{
    return StockFormDialog::contentLoading() || m_isLoadingWarehouses;
}

// The choosers keep the two warehouses apart, but the public setters do not, so equality is tested
// here as well.
bool MaterialTransferDialog::canSubmit() const
{
    return StockFormDialog::canSubmit() && m_sourceWarehouse && m_targetWarehouse
        && *m_sourceWarehouse != *m_targetWarehouse;
}

// The base redraw adds these lines below the totals. It recognises the route by the arrow with a
// space on each side and colours it green, so that text must stay the same in both places. The
// cost centre needs only a source and can appear without the route.
QStringList MaterialTransferDialog::extraFooterLines() const
{
    QStringList lines;
    if (m_sourceWarehouse && m_targetWarehouse && *m_sourceWarehouse != *m_targetWarehouse)
        lines << *m_sourceWarehouse + QStringLiteral(" → ") + *m_targetWarehouse;
    if (m_sourceWarehouse)
        lines << QStringLiteral("Cost Center: ") + getCostCenterFromWarehouse(*m_sourceWarehouse);
    return lines;
}

// Cancelling leaves the posting date alone. The form or the calendar may be gone when the wait
// ends, so both are tested; deleting a null pointer does nothing.
QCoro::Task<> MaterialTransferDialog::selectDate()
{
    QPointer<MaterialTransferDialog> self(this);
    const QDate today = app().clock.today();
    QPointer<PostingCalendarDialog> calendar = new PostingCalendarDialog(this, today);
    calendar->open();
    const int result = co_await awaitDialog(calendar.data());
    if (self && calendar && result == QDialog::Accepted)
        self->setPostingDate(calendar->selectedDate());
    delete calendar.data();
}

// Repeats the warehouse checks of canSubmit with a message for each, since the method is public
// and can be called without the button. The first failed check ends it before the form is changed.
// After the post there are three endings: perhaps recorded, form closed meanwhile, or form still
// open.
QCoro::Task<> MaterialTransferDialog::submitMaterialTransfer()
{
    Notifier *notifier = &app().notifier;
    const auto refuse = [notifier](const QString &text) {
        if (notifier)
            notifier->error(text, 4000);
    };
    if (!m_sourceWarehouse) {
        refuse(QStringLiteral("Please select a source warehouse"));
        co_return;
    }
    if (!m_targetWarehouse) {
        refuse(QStringLiteral("Please select a target warehouse"));
        co_return;
    }
    if (*m_sourceWarehouse == *m_targetWarehouse) {
        refuse(QStringLiteral("Source and target warehouses cannot be the same"));
        co_return;
    }
    if (rows().validCount() == 0) {
        refuse(QStringLiteral("Please add at least one valid item to the transfer"));
        co_return;
    }
    if (const std::optional<QString> short_ =
            StockRequestRules::insufficientStock(rows().items(), loader().stockItems(), rows().source())) {
        refuse(*short_);
        co_return;
    }
    QPointer<MaterialTransferDialog> self(this);
    const StillOpen open(this);
    // Set before the wait, so a second click on the button cannot start another post.
    setSubmitting(true);
    const QString costCenter = getCostCenterFromWarehouse(*m_sourceWarehouse);
    qCInfo(lcMaterialRequests).noquote() << "Transfer from" << *m_sourceWarehouse << "charged to" << costCenter;
    const QString date = m_postingDate.isEmpty()
        ? app().clock.today().toString(QStringLiteral("yyyy-MM-dd"))
        : m_postingDate;
    QJsonObject body = materialTransferBody(rows().transferItems(), *m_sourceWarehouse, *m_targetWarehouse, costCenter, date);
    // The service marks the catalogue's stock, also when the form has closed meanwhile.
    const StockRequestService service = this->service();
    // Made before the wait, because the rows may be gone with the form when the answer arrives and
    // the notice must still name the transfer.
    LateOutcome::Write write(notifier, transferWhat(rows().transferItems(), *m_sourceWarehouse, *m_targetWarehouse));
    const StockPostOutcome outcome = co_await service.createMaterialTransfer(std::move(body));
    if (outcome.mayBeRecorded) {
        // Perhaps made: told once, naming the transfer, standing until it is
        // closed; the form does not stay to move the stock twice.
        write.mayBeRecorded(outcome.text);
        if (open()) {
            self->setSubmitting(false);
            self->reject();
        }
        co_return;
    }
    // Closed meanwhile: nothing changes on screen, but the transfer is still
    // told, by what it moved.
    if (!open()) {
        write.told(outcome.ok, outcome.document, outcome.text);
        co_return;
    }
    if (notifier) {
        Notifier::Options o;
        o.durationMs = outcome.durationMs;
        o.isError = !outcome.ok;
        notifier->show(outcome.text, o);
    }
    self->setSubmitting(false);
    // After a failure the form stays open with its rows, so the user can correct them and try
    // again.
    if (outcome.ok)
        self->accept();
}

// The form reports the outcome itself, so callers learn only that it has closed. The QPointer
// turns null if the dialog was destroyed earlier.
QCoro::Task<> showMaterialTransferDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<MaterialTransferDialog> dialog = new MaterialTransferDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    delete dialog.data();
}
