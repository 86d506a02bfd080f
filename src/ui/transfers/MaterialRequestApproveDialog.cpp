/*
 * Shows a dialog in which a material request is given a source warehouse and lowered quantities,
 * and then sends its approval. The constructor builds the form behind a spinner page and starts
 * fetchWarehouses(), which fills the warehouse box and turns to the form. m_fields, m_rowFields
 * and m_rowReasons run parallel to the request's items, and a row's index is the key to all of
 * them. approveRequest() checks the entries, asks about items split over several lines, sends the
 * body and then closes or unlocks the dialog. Both coroutines can outlive the dialog, so they work
 * from local copies and check it before touching members again.
 */
#include "ui/transfers/MaterialRequestApproveDialog.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "core/format/Decimal.h"
#include "core/catalogue/ItemFetchService.h"
#include "ui/style/Palette.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BusySpinner.h"
#include "ui/widgets/FigureReason.h"
#include "ui/widgets/StillOpen.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "core/transfers/MaterialRequestApproval.h"
#include "core/transfers/MaterialRequestEvents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

// m_fields is worked out from the member m_request, not from the parameter, which is already moved
// from; m_request therefore has to stay declared before m_fields.
MaterialRequestApproveDialog::MaterialRequestApproveDialog(QWidget *anchor, MaterialRequestScreenContext ctx,
                                                           MaterialRequest request, MaterialRequestActionDone done)
    : BarrierDialog(anchor, false)
    , m_ctx(std::move(ctx))
    , m_request(std::move(request))
    , m_done(std::move(done))
    , m_fields(MaterialRequestApproval::initialFields(m_request))
{
    setObjectName(QStringLiteral("MaterialRequestApproveDialog"));
    const MaterialRequestColors &c = m_ctx.colors;
    const QColor green = QColor::fromRgba(Palette::green);
    MaterialRequestScreens::styleCard(card(), c);
    setCardWidth(500);
    // Without a window the height counts as 700, which gives a card of 560. The lower limit of 320
    // takes effect for heights under 400.
    const int windowHeight = anchor && anchor->window() ? LayerArea::of(anchor->window()).height() : 700;
    card()->setFixedHeight(std::max(320, windowHeight * 8 / 10));

    auto *header = new QHBoxLayout;
    auto *tile = new QLabel(card());
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(Icons::Glyph::Check, 24, green));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(rgba(green, 30)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Approve Material Request"), 18, 700, c.text, card()));
    titles->addWidget(label(m_request.name, 13, 500, c.hint, card()));
    m_close = MaterialRequestScreens::closeButton(card());
    // While an approval is being sent or the split question is open, a click here does nothing;
    // the same holds for "Cancel".
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            reject();
    });
    header->addWidget(tile);
    header->addLayout(titles, 1);
    header->addWidget(m_close, 0, Qt::AlignTop);
    body()->addLayout(header);

    m_body = new QStackedWidget(card());
    auto *loadingPage = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    auto *spinner = new BusySpinner(40, green, loadingPage);
    spinner->setObjectName(QStringLiteral("WarehouseSpinner"));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    // Page 0 is the spinner and buildForm() adds page 1, the index fetchWarehouses() switches to.
    // Swapping the two would leave the spinner on screen after loading.
    m_body->addWidget(loadingPage);
    body()->addWidget(m_body, 1);
    buildForm();

    auto *footer = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), card());
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setStyleSheet(MaterialRequestScreens::outlinedStyle(c.text, c.border));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            reject();
    });
    m_approve = MaterialRequestScreens::actionButton(QStringLiteral("Approve"), Icons::Glyph::Check, green, card());
    m_approve->setObjectName(QStringLiteral("ApproveButton"));
    connect(m_approve, &QPushButton::clicked, this, [this] { approveRequest(); });
    auto *spinnerHolder = new QHBoxLayout(m_approve);
    spinnerHolder->setContentsMargins(0, 0, 0, 0);
    auto *busy = new BusySpinner(20, Qt::white, m_approve);
    // setSubmitting() finds the spinner by this name, so the two strings have to stay the same.
    busy->setObjectName(QStringLiteral("ApproveSpinner"));
    busy->hide();
    spinnerHolder->addWidget(busy, 0, Qt::AlignCenter);
    footer->addWidget(m_cancel, 1);
    footer->addWidget(m_approve, 1);
    body()->addLayout(footer);

    // Comes last because the coroutine runs at once up to its first wait and later uses the box,
    // the stack and the form built above.
    fetchWarehouses();
}

// Adds one row per item of the request, in the same order, and fills m_rowReasons and m_rowFields
// along the way. It needs m_body and m_fields to be ready.
void MaterialRequestApproveDialog::buildForm()
{
    const MaterialRequestColors &c = m_ctx.colors;
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("ApproveForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("variant", QStringLiteral("plain"));
    auto *form = new QWidget(scroll);
    form->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 4, 4, 4);
    col->setSpacing(8);

    col->addWidget(label(QStringLiteral("Select Source Warehouse"), 14, 600, c.text, form));
    m_warehouseBox = new QComboBox(form);
    m_warehouseBox->setObjectName(QStringLiteral("WarehouseBox"));
    m_warehouseBox->setPlaceholderText(QStringLiteral("Select Warehouse"));
    m_warehouseBox->setMinimumHeight(40);
    m_warehouseBox->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3;"
                                                 " border-radius: 8px; padding: 6px 10px; }")
                                      .arg(c.text.name(), c.inputBg.name(), c.border.name()));
    // The index is -1 when the box has no choice; the range check then leaves m_selectedWarehouse
    // as it was instead of reading outside the list.
    connect(m_warehouseBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_warehouses.size())
            m_selectedWarehouse = m_warehouses.at(index).name;
    });
    col->addWidget(m_warehouseBox);
    col->addSpacing(6);
    col->addWidget(label(QStringLiteral("Adjust Quantities"), 14, 600, c.text, form));
    col->addWidget(label(QStringLiteral("You can reduce quantities if needed"), 12, 400, c.hint, form));

    for (int i = 0; i < m_request.items.size(); ++i) {
        const MaterialRequestLine &line = m_request.items.at(i);
        auto *row = new QFrame(form);
        row->setObjectName(QStringLiteral("QuantityRow"));
        row->setStyleSheet(QStringLiteral("#QuantityRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(c.inputBg.name(), c.border.name()));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(line.itemCode, 14, 600, c.text, row));
        // Whole quantities are approved: a line that asked for a fraction says so.
        QString max = QStringLiteral("Max: %1 %2").arg(line.wholeQty()).arg(line.uom.toUpper());
        // If a line shows 2.5 and its whole quantity is 2, the text becomes "Max: 2 KG (2.5
        // requested)"; with equal numbers the addition is left out.
        if (line.shownQty() != static_cast<double>(line.wholeQty()))
            max += QStringLiteral(" (%1 requested)").arg(Decimal::quantity(line.shownQty()));
        texts->addWidget(label(max, 12, 400, c.hint, row));
        // Why the field's text is no quantity, beside it; the text stays as typed.
        QLabel *reason = FigureReason::make(row, QStringLiteral("QuantityProblem"));
        FigureReason::show(reason, MaterialRequestApproval::fieldProblem(m_fields.value(i)));
        texts->addWidget(reason);
        m_rowReasons.append(reason);
        rowLayout->addLayout(texts, 1);
        // The text is set before textChanged is connected, so building a row does not run
        // onFieldEdited().
        auto *field = new QLineEdit(m_fields.value(i), row);
        field->setObjectName(QStringLiteral("QuantityField"));
        field->setFixedWidth(100);
        field->setFrame(false);
        // Only a hint for on-screen keyboards: other characters can still be typed or pasted, and
        // fieldProblem() has to judge the text.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: none; border-radius: 6px;"
                                            " padding: 6px 8px; font-weight: 600; }")
                                 .arg(c.text.name(), c.card.name()));
        rowLayout->addWidget(field);
        rowLayout->addWidget(label(line.uom.toUpper(), 12, 600, c.hint, row));
        // The row number is captured by value, as the loop variable is gone by the time the user
        // types.
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString &text) { onFieldEdited(i, text); });
        m_rowFields.append(field);
        col->addWidget(row);
    }
    col->addStretch(1);
    scroll->setWidget(form);
    m_body->addWidget(scroll);
}

// Keeps m_fields and the reason label in step with the field after each change, whether typed or
// set by approveRequest(). `row` has to be a valid index in the items and in all three row lists.
void MaterialRequestApproveDialog::onFieldEdited(int row, const QString &text)
{
    const MaterialRequestLine &line = m_request.items.at(row);
    QString value = text;
    if (const std::optional<QString> clamped = MaterialRequestApproval::clampedText(text, line.wholeQty())) {
        value = *clamped;
        // Sets off textChanged and so a nested run of this method, which stores the clamped text
        // first. The outer run goes on with the same `value`, so both leave the same result.
        m_rowFields.at(row)->setText(value); // edits again, now within the limit
    }
    m_fields[row] = value;
    FigureReason::show(m_rowReasons.at(row), MaterialRequestApproval::fieldProblem(value));
}

// The service and the notifier are copied out before the wait, so the answer can be received and a
// failure logged even if the dialog is gone. The notifier is null when the context has no app.
QCoro::Task<> MaterialRequestApproveDialog::fetchWarehouses()
{
    QPointer<MaterialRequestApproveDialog> self(this);
    m_loading = true;
    const MaterialRequestService service = m_ctx.service;
    Notifier *notifier = m_ctx.app ? &m_ctx.app->notifier : nullptr;
    MaterialRequestWarehouseFetch got = co_await service.fetchWarehouses();
    if (!got.ok)
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error fetching warehouses:" << got.errorText;
    if (!self)
        co_return;
    if (got.ok) {
        // The warehouse the request asks for cannot send the stock to itself: not offered.
        self->m_warehouses = MaterialRequestApproval::sourceOptions(self->m_request, got.warehouses);
        // Clearing and filling the box would emit currentIndexChanged for passing states. With the
        // signals blocked the handler does not run, so m_selectedWarehouse has to be set by hand
        // below.
        QSignalBlocker block(self->m_warehouseBox);
        self->m_warehouseBox->clear();
        for (const MaterialRequestWarehouse &w : std::as_const(self->m_warehouses))
            self->m_warehouseBox->addItem(w.label, w.name);
        if (!self->m_warehouses.isEmpty()) {
            self->m_warehouseBox->setCurrentIndex(0);
            self->m_selectedWarehouse = self->m_warehouses.first().name;
        } else {
            self->m_warehouseBox->setCurrentIndex(-1);
        }
    } else if (notifier) {
        notifier->error(QStringLiteral("Error loading warehouses: ") + got.errorText);
    }
    // Reached after a failed fetch too: the form then appears with an empty box, and
    // warehousesLoaded means that the fetch has ended, not that it succeeded. The signal goes out
    // last, so a listener finds the form in place.
    self->m_loading = false;
    self->m_body->setCurrentIndex(1);
    Q_EMIT self->warehousesLoaded();
}

// Locks or unlocks the dialog for the time of the request. Text and icon are cleared so that the
// spinner stands alone on the button, and both are put back with `on` false.
void MaterialRequestApproveDialog::setSubmitting(bool on)
{
    m_submitting = on;
    m_close->setEnabled(!on);
    m_cancel->setEnabled(!on);
    m_approve->setEnabled(!on);
    m_approve->setText(on ? QString() : QStringLiteral("Approve"));
    m_approve->setIcon(on ? QIcon()
                          : QIcon(Icons::pixmap(Icons::Glyph::Check, 18, Qt::white)));
    if (auto *spinner = m_approve->findChild<BusySpinner *>(QStringLiteral("ApproveSpinner")))
        spinner->setVisible(on);
}

// Goes through check, split question, sending and outcome in that order. m_submitting keeps a
// second run out from the question onwards; a failed check returns before it is set, so the user
// can correct the entries at once.
QCoro::Task<> MaterialRequestApproveDialog::approveRequest()
{
    if (m_submitting)
        co_return;
    Notifier *notifier = m_ctx.app ? &m_ctx.app->notifier : nullptr;
    if (const std::optional<QString> problem = MaterialRequestApproval::check(m_request, m_fields, m_selectedWarehouse)) {
        if (notifier)
            notifier->error(*problem);
        co_return;
    }
    QPointer<MaterialRequestApproveDialog> self(this);
    // One number per item reaches the server: an item whose lines hold
    // different numbers is shown what can be sent before anything is.
    if (const QList<MaterialRequestApproval::SplitItem> split = MaterialRequestApproval::splitItems(m_request, m_fields);
        !split.isEmpty()) {
        // Only the flag is set, not setSubmitting(): nothing is being sent yet, so the button
        // shows no spinner.
        m_submitting = true; // no second approval while the question is open
        ConfirmationWording wording;
        wording.title = QStringLiteral("One Quantity per Item");
        wording.cancel = QStringLiteral("Change Quantities");
        wording.confirm = QStringLiteral("Approve These");
        const bool go = co_await ConfirmationDialog::show(
            this, MaterialRequestApproval::splitMessage(m_request, m_fields, split), wording);
        if (!self)
            co_return;
        // Lowered before the answer is looked at, so that "Change Quantities" leads back to a form
        // that can be approved or closed, with its fields as they were.
        self->m_submitting = false;
        if (!go)
            co_return;
        // Computed before the loop, since each setText() can run onFieldEdited() and rewrite
        // m_fields row by row. Assigning the whole list afterwards makes the body use exactly the
        // carried quantities. The list needs an entry for each row, as onFieldEdited() indexes
        // into it.
        const QStringList carried = MaterialRequestApproval::carriedFields(self->m_request, self->m_fields);
        for (int i = 0; i < self->m_rowFields.size(); ++i)
            self->m_rowFields.at(i)->setText(carried.value(i));
        self->m_fields = carried;
    }
    setSubmitting(true);
    // The app's clock is preferred, and the system date serves only when the context has no app.
    const QDate today = m_ctx.app ? m_ctx.app->clock.today() : QDate::currentDate();
    QJsonObject body = MaterialRequestApproval::body(m_request, m_selectedWarehouse, today, m_fields);
    const MaterialRequestService service = m_ctx.service;
    const QString name = m_request.name;
    // This and the locals around it are taken before the wait, because the steps after it also run
    // when the dialog no longer exists.
    MaterialRequestEvents *events = m_ctx.app ? &m_ctx.app->materialRequests : nullptr;
    const StillOpen open(this);
    const MaterialRequestActionDone whenDone = m_done;
    // The service marks the catalogue's stock once the quantities moved.
    LateOutcome::Write write(notifier, QStringLiteral("Approval of material request ") + name);
    const MaterialRequestOutcome outcome = co_await service.approveRequest(std::move(body));
    if (!outcome.ok)
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error approving request:" << outcome.errorText;
    // Stands before the check for a closed dialog, so the counters are told in that case as well.
    // An outcome that may have been recorded counts like a success here, since the pending number
    // may have changed.
    if ((outcome.ok || outcome.mayBeRecorded) && events)
        events->notifyChanged(); // the pending counters count again
    if (!open() || outcome.mayBeRecorded) {
        // Closed meanwhile, or perhaps approved: still told, and what it
        // changed still shown; no approval of the same request stays armed.
        if (open()) {
            // `self` is used only behind open(); the report below works from `write`, `outcome`
            // and `whenDone` alone and needs no dialog.
            self->setSubmitting(false);
            self->reject();
        }
        MaterialRequestScreens::toldAfterClosing(write, outcome, whenDone);
        co_return;
    }
    if (outcome.ok) {
        qCInfo(lcMaterialRequests).noquote() << LogSym::Ok << "Material request approved:" << name;
        // Copied before accept(), so that nothing is read from the dialog once it has closed.
        const MaterialRequestActionDone done = self->m_done;
        self->setSubmitting(false);
        self->accept();
        // The details close first, then the notice appears, and the reload comes last. Either
        // callback may be unset, so each is tested before its call.
        if (done.closeDetails)
            done.closeDetails();
        if (notifier)
            notifier->success(QStringLiteral("Request approved successfully!"), 4000);
        if (done.reload)
            done.reload();
        co_return;
    }
    // Left for a plain failure with the dialog still open: it stays open with its entries, and
    // unlocking it lets the user try again.
    if (notifier)
        notifier->error(QStringLiteral("Error approving request: ") + outcome.errorText);
    self->setSubmitting(false);
}
