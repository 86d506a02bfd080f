/*
 * Lets a cashier find or create a customer, fill in a payment and post it. The widgets hold typed
 * text, while ReceivePaymentService holds the customers, the filter, the selection and the payment
 * mode. User actions go to the service, its signals come back to the refresh methods, and those
 * set what is shown from the service's state. Dialogs and posting run as coroutines, which check
 * through a QPointer that the sheet still exists before touching it after a co_await. The free
 * function at the end puts the sheet in a dialog and turns its two signals into accept and reject.
 */
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "core/format/TypedFigure.h"
#include "ui/widgets/FigureReason.h"
#include "ui/widgets/LayoutTools.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "ui/sales/ReceivePaymentDialogs.h"
#include "ui/widgets/ReferenceDateDialog.h"
#include "core/sales/ReceivePaymentForm.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/widgets/GivingScrollArea.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The customer list scrolls inside this height, so a long list does not push the payment panel
// down.
constexpr int kListHeight = 150;

QString fieldStyle()
{
    // The readOnly selector catches the posting date and reference date fields, which greys their
    // text to tell them from fields that take typing.
    return Palette::sheet(QStringLiteral("QLineEdit, QComboBox { background: @slate100; border: 1px solid %1; border-radius: 8px;"
                          " padding: 0 10px; min-height: 36px; font-family: Inter; font-size: 13px; color: %2; }"
                          "QLineEdit[readOnly=\"true\"] { color: %3; }"))
        .arg(ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgb(ShellStyle::kTextDark),
             ShellStyle::rgb(ShellStyle::kTextMid));
}

QLabel *plainLabel(const QString &text, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Customer names are shown through this label. With QLabel's default format, a name that looks
    // like markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(ShellStyle::rgb(color)));
    return l;
}

// A caption over `field` (and whatever sits beside it) over a hidden error line.
QLabel *addField(QVBoxLayout *into, const QString &caption, QWidget *field, QWidget *parent, QWidget *beside = nullptr)
{
    // Stacks caption, field and error line in that order. buildPaymentPanel relies on the error
    // line coming directly after the field when it slips a further widget between them.
    into->addWidget(plainLabel(caption, 12, QFont::DemiBold, ShellStyle::kTextMid, parent));
    if (beside) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // The stretch gives the field all the spare width; `beside` keeps its own size.
        row->addWidget(field, 1);
        row->addWidget(beside);
        into->addLayout(row);
    } else {
        into->addWidget(field);
    }
    // Said on confirming, in a line whose room is kept: nothing moves as it comes.
    QLabel *error = FigureReason::make(parent, QString(caption).remove(u' ') + QStringLiteral("Error"));
    into->addWidget(error);
    // The caller keeps this pointer to fill the line later through showErrors. The name handed to
    // make() is the caption without spaces plus "Error", so "Payment Mode" gives
    // "PaymentModeError".
    return error;
}

QLineEdit *lineEdit(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setPlaceholderText(hint);
    return e;
}

// The style is tied to the object name because a bare QFrame rule would also match the labels
// inside, QLabel being a QFrame, and give each of them a border. A card therefore needs a name of
// its own.
QFrame *card(const QString &objectName, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                         .arg(objectName, ShellStyle::rgb(ShellStyle::kBorder)));
    return f;
}

// The sheet's frame. While a payment is being posted it stays open: closed
// then, the cashier would never learn whether the money was recorded and
// might take it a second time.
class SheetDialog : public BarrierDialog
{
public:
    using BarrierDialog::BarrierDialog;
    // Set by showReceivePaymentBottomSheet once the sheet is built. While it is null, or after the
    // sheet is gone, reject() closes without asking.
    QPointer<ReceivePaymentBottomSheet> sheet;

    // Escape and the window's close button reach QDialog::reject too, so the one check covers them
    // along with the sheet's own close button. The close after an Unsure outcome also passes here,
    // and takes effect only if the service has stopped reporting a payment in process by then.
    // accept() is not held back.
    void reject() override
    {
        if (sheet && sheet->service().isProcessingPayment())
            return;
        BarrierDialog::reject();
    }
};

// An empty text is how the callers take an earlier error away.
void setError(QLabel *label, const QString &text)
{
    FigureReason::show(label, text);
}
} // namespace

// Order matters here: the sections create the widgets that the signal handlers and refresh() use
// without null checks, so they are built before anything is connected or fetched. The service is a
// child of the sheet and goes with it.
ReceivePaymentBottomSheet::ReceivePaymentBottomSheet(AppContext &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_service(new ReceivePaymentService(app.api, app.auth, app.notifier, &app.customers, &app.sales, this))
{
    setObjectName(QStringLiteral("ReceivePaymentBottomSheet"));
    setStyleSheet(fieldStyle());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(plainLabel(QStringLiteral("Receive Payment"), 20, QFont::Bold, ShellStyle::kTextDark, this), 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ReceivePaymentClose"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate500)));
    close->setToolTip(QStringLiteral("Close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(ShellStyle::roundButtonStyle());
    connect(close, &QToolButton::clicked, this, &ReceivePaymentBottomSheet::closeRequested);
    header->addWidget(close);
    column->addLayout(header);

    column->addWidget(buildCustomerSearchSection());
    m_paymentPanel = buildPaymentPanel();
    column->addWidget(m_paymentPanel);
    column->addStretch(1);

    // Connected before the fetches below, so a signal sent while a fetch is still starting is not
    // missed.
    connect(m_service, &ReceivePaymentService::customersChanged, this, &ReceivePaymentBottomSheet::refreshCustomerList);
    connect(m_service, &ReceivePaymentService::selectionChanged, this, &ReceivePaymentBottomSheet::refresh);
    connect(m_service, &ReceivePaymentService::paymentOptionsChanged, this, &ReceivePaymentBottomSheet::refreshPaymentModes);
    connect(m_service, &ReceivePaymentService::processingChanged, this, [this](bool on) {
        // The spinner lies over the button in the same grid cell, so the caption is emptied while
        // it turns and put back afterwards.
        m_confirm->setText(on ? QString() : QStringLiteral("Confirm Payment"));
        m_spinner->setVisible(on);
    });

    // Both loads start at once; either may end first.
    m_service->fetchCustomers();
    m_service->fetchPaymentOptions();
    // The one place that writes the posting date. The field is read-only and resetForm leaves it
    // alone, so it stays the day on which the sheet was opened, even past midnight.
    m_postingDate->setText(ReceivePaymentForm::formatDate(m_app.clock.now().date()));
    // Sets the first state without waiting for a load to end: with no customer selected, the
    // payment panel starts hidden.
    refresh();
}

ReceivePaymentBottomSheet::~ReceivePaymentBottomSheet() = default;

// Builds the search field and, below it, the widgets that refresh() shows or hides: the chosen
// customer's row, the list, the read failure and the link to create a customer.
QWidget *ReceivePaymentBottomSheet::buildCustomerSearchSection()
{
    QFrame *section = card(QStringLiteral("ReceivePaymentCustomerCard"), this);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(plainLabel(QStringLiteral("Customer"), 14, QFont::DemiBold, ShellStyle::kTextDark, section));

    m_search = lineEdit(QStringLiteral("CustomerSearch"), QStringLiteral("Search customer..."), section);
    // Only typing filters: texts the sheet writes itself leave the list as it is.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_service->filterCustomers(text); });
    // Runs for typed and for set texts alike. The create link depends on whether this field is
    // empty, so its visibility has to be worked out again even when the filter has not changed.
    connect(m_search, &QLineEdit::textChanged, this, &ReceivePaymentBottomSheet::refresh);
    layout->addWidget(m_search);

    m_selectedRow = new QWidget(section);
    m_selectedRow->setObjectName(QStringLiteral("SelectedCustomerRow"));
    auto *row = new QHBoxLayout(m_selectedRow);
    row->setContentsMargins(4, 0, 0, 0);
    m_selectedName = plainLabel(QString(), 14, QFont::DemiBold, ShellStyle::kAccent, m_selectedRow);
    m_selectedName->setObjectName(QStringLiteral("SelectedCustomerName"));
    auto *clear = new QToolButton(m_selectedRow);
    clear->setObjectName(QStringLiteral("ClearCustomer"));
    clear->setIcon(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)));
    clear->setToolTip(QStringLiteral("Clear customer"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(ShellStyle::roundButtonStyle());
    connect(clear, &QToolButton::clicked, this, &ReceivePaymentBottomSheet::clearCustomer);
    row->addWidget(m_selectedName, 1);
    row->addWidget(clear);
    layout->addWidget(m_selectedRow);

    // Given to the sheet as parent because QListView::setModel does not take ownership.
    m_listModel = new QStringListModel(this);
    m_list = new QListView(section);
    m_list->setObjectName(QStringLiteral("CustomerList"));
    m_list->setModel(m_listModel);
    m_list->setFixedHeight(kListHeight);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and use its size for the rest, which keeps a long customer
    // list quick to lay out.
    m_list->setUniformItemSizes(true);
    m_list->setStyleSheet(Palette::sheet(QStringLiteral("QListView { border: 1px solid %1; border-radius: 8px; font-family: Inter;"
                                         " font-size: 13px; } QListView::item { padding: 6px 8px; }"
                                         "QListView::item:hover { background: @slate100; }"))
                              .arg(ShellStyle::rgb(ShellStyle::kBorder)));
    // The row number is passed on as it is: the model is filled from filteredCustomers() in the
    // same order.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { customerTapped(index.row()); });
    layout->addWidget(m_list);

    m_customersFailed = new ReadFailedView(QStringLiteral("customers"), section, ReadFailedView::Size::Inline);
    connect(m_customersFailed, &ReadFailedView::retryRequested, this, [this] { m_service->fetchCustomers(); });
    m_customersFailed->hide();
    layout->addWidget(m_customersFailed);

    m_createCustomer = new QPushButton(QStringLiteral("Customer not found. Create new customer"), section);
    m_createCustomer->setObjectName(QStringLiteral("CreateCustomerLink"));
    m_createCustomer->setFlat(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could land on
    // this link instead of on the confirm button.
    m_createCustomer->setAutoDefault(false);
    m_createCustomer->setCursor(Qt::PointingHandCursor);
    m_createCustomer->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-family: Inter;"
                                                   " font-size: 13px; font-weight: 600; text-align: left; }")
                                        .arg(ShellStyle::rgb(ShellStyle::kAccent)));
    // The task returned is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The other coroutines started from signals here work the same way.
    connect(m_createCustomer, &QPushButton::clicked, this, [this] { createNewCustomer(); });
    layout->addWidget(m_createCustomer);
    return section;
}

QWidget *ReceivePaymentBottomSheet::buildPaymentPanel()
{
    QFrame *panel = card(QStringLiteral("ReceivePaymentPanel"), this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(4);

    m_mode = new QComboBox(panel);
    m_mode->setObjectName(QStringLiteral("PaymentModeCombo"));
    m_mode->setPlaceholderText(QStringLiteral("Select payment mode"));
    // activated comes only from a choice by the user, unlike currentIndexChanged. Refilling the
    // combo in refreshPaymentModes therefore does not write a passing index back to the service.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        m_service->setSelectedPaymentMode(m_mode->itemText(index));
    });
    m_modeError = addField(layout, QStringLiteral("Payment Mode"), m_mode, panel);
    m_modesFailed = new ReadFailedView(QStringLiteral("payment modes"), panel, ReadFailedView::Size::Inline);
    connect(m_modesFailed, &ReadFailedView::retryRequested, this, [this] { m_service->fetchPaymentOptions(); });
    m_modesFailed->hide();
    // Puts the failure view where the combo stands. addField left caption, combo and error at 0, 1
    // and 2; inserting at the error's index, 2, moves the error to 3. refresh() then shows either
    // the combo or this view.
    layout->insertWidget(layout->indexOf(m_modeError), m_modesFailed);

    m_amount = lineEdit(QStringLiteral("AmountField"), QStringLiteral("Enter amount"), panel);
    // Only a hint to on-screen keyboards. A hardware keyboard can still enter any text, hence the
    // check on each change below.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *amountBox = new QWidget(panel);
    auto *amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(2);
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(6);
    amountRow->addWidget(plainLabel(QStringLiteral("UGX"), 13, QFont::DemiBold, ShellStyle::kTextMid, amountBox));
    amountRow->addWidget(m_amount, 1);
    amountColumn->addLayout(amountRow);
    // The text stays as typed; a text that is no amount says why at once.
    m_amountReason = FigureReason::make(amountBox, QStringLiteral("AmountReason"));
    amountColumn->addWidget(m_amountReason);
    m_amountError = addField(layout, QStringLiteral("Amount"), amountBox, panel);
    // There are two lines under the amount: this one judges the text as it changes, the other
    // holds what confirming found. clear() in resetForm comes through here as well.
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &text) {
        FigureReason::show(m_amountReason, TypedFigure::amountProblem(text));
        // What confirming found wrong goes once the amount is edited again.
        setError(m_amountError, {});
    });

    m_referencePanel = new QWidget(panel);
    m_referencePanel->setObjectName(QStringLiteral("ReferencePanel"));
    auto *refs = new QVBoxLayout(m_referencePanel);
    refs->setContentsMargins(0, 0, 0, 0);
    refs->setSpacing(4);
    m_postingDate = lineEdit(QStringLiteral("PostingDateField"), QStringLiteral("Select posting date"), m_referencePanel);
    m_postingDate->setReadOnly(true);
    m_postingDateError = addField(refs, QStringLiteral("Posting Date"), m_postingDate, m_referencePanel);
    m_referenceNo = lineEdit(QStringLiteral("ReferenceNoField"), QStringLiteral("Enter reference number"), m_referencePanel);
    m_referenceNoError = addField(refs, QStringLiteral("Reference No"), m_referenceNo, m_referencePanel);
    m_referenceDate =
        lineEdit(QStringLiteral("ReferenceDateField"), QStringLiteral("Select reference date"), m_referencePanel);
    // Filled only from the calendar dialog, so the text has the format of
    // ReceivePaymentForm::formatDate or is empty.
    m_referenceDate->setReadOnly(true);
    auto *calendar = new QToolButton(m_referencePanel);
    calendar->setObjectName(QStringLiteral("ReferenceDateButton"));
    calendar->setIcon(QIcon(Icons::pixmap(Icons::Glyph::Calendar, 18, ShellStyle::kAccent)));
    calendar->setToolTip(QStringLiteral("Select reference date"));
    calendar->setCursor(Qt::PointingHandCursor);
    connect(calendar, &QToolButton::clicked, this, [this] { selectReferenceDate(); });
    m_referenceDateError =
        addField(refs, QStringLiteral("Reference Date"), m_referenceDate, m_referencePanel, calendar);
    // Kept in place for every mode: choosing one moves nothing below.
    Kit::keepRoom(m_referencePanel);
    layout->addWidget(m_referencePanel);

    auto *confirmBox = new QWidget(panel);
    auto *confirmLayout = new QGridLayout(confirmBox);
    confirmLayout->setContentsMargins(0, 10, 0, 0);
    m_confirm = new QPushButton(QStringLiteral("Confirm Payment"), confirmBox);
    m_confirm->setObjectName(QStringLiteral("ConfirmPaymentButton"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setMinimumHeight(44);
    // Enter in one of the sheet's text fields presses this button, as the dialog's default.
    m_confirm->setDefault(true);
    m_confirm->setStyleSheet(ShellStyle::filledButtonStyle(ShellStyle::kAccent));
    connect(m_confirm, &QPushButton::clicked, this, [this] { postPayment(); });
    m_spinner = new QProgressBar(confirmBox);
    m_spinner->setObjectName(QStringLiteral("PaymentSpinner"));
    // An empty range makes QProgressBar show a busy indicator, as the length of a posting is not
    // known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(120, 6);
    m_spinner->hide();
    // Button and spinner share cell 0,0. Showing the spinner thus changes no layout, and being
    // added later it is drawn on top.
    confirmLayout->addWidget(m_confirm, 0, 0);
    confirmLayout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    layout->addWidget(confirmBox);
    return panel;
}

// Works out every visibility afresh from the service and the search text, so it can be called at
// any time and as often as needed. For example, with customers loaded, none selected and a search
// that matches none, the list hides and the create link shows; if nothing could be read at all,
// the failure view shows instead of both.
void ReceivePaymentBottomSheet::refresh()
{
    const auto &selected = m_service->selectedCustomer();
    m_selectedRow->setVisible(selected.has_value());
    if (selected)
        m_selectedName->setText(selected->customerName);
    // Customers that could not be read are told as such: neither an empty
    // list nor "Customer not found" stands for them.
    const bool customersFailed = !m_service->customersReadError().isEmpty() && m_service->customers().isEmpty();
    m_customersFailed->setReason(m_service->customersReadError());
    m_customersFailed->setVisible(!selected && customersFailed);
    m_list->setVisible(!selected && !m_service->filteredCustomers().isEmpty());
    m_createCustomer->setVisible(!customersFailed && m_service->filteredCustomers().isEmpty() && !m_search->text().isEmpty());
    // A failure counts only while there is nothing to choose from. If a later read fails but two
    // modes are still held, the combo stays usable.
    const bool modesFailed = !m_service->modesReadError().isEmpty() && m_service->paymentOptions().isEmpty();
    m_modesFailed->setReason(m_service->modesReadError());
    m_modesFailed->setVisible(modesFailed);
    m_mode->setVisible(!modesFailed);
    m_paymentPanel->setVisible(selected.has_value());
    m_referencePanel->setVisible(ReceivePaymentForm::needsReference(m_service->selectedPaymentMode().value_or(QString())));
}

// Keeps the rows in the order of filteredCustomers(), which customerTapped needs to hand the right
// index to the service.
void ReceivePaymentBottomSheet::refreshCustomerList()
{
    QStringList names;
    names.reserve(m_service->filteredCustomers().size());
    for (const CustomerRecord &c : m_service->filteredCustomers())
        names.append(c.customerName);
    m_listModel->setStringList(names);
    refresh();
}

// Rebuilds the combo and then restores the service's choice, which clear() has dropped from view.
// With the options "Cash" and "Card" and "Card" selected, the index is 1.
void ReceivePaymentBottomSheet::refreshPaymentModes()
{
    m_mode->clear();
    m_mode->addItems(m_service->paymentOptions());
    const std::optional<QString> &selected = m_service->selectedPaymentMode();
    // indexOf gives -1 for a mode no longer offered, the same as for no choice at all; the combo
    // then has no current item and shows its placeholder.
    m_mode->setCurrentIndex(selected ? static_cast<int>(m_service->paymentOptions().indexOf(*selected)) : -1);
    refresh();
}

void ReceivePaymentBottomSheet::customerTapped(int row)
{
    m_service->selectCustomer(row);
    // The selection is read back rather than taken from the row, so the search text changes only
    // if the service holds a customer. setText does not emit textEdited, so the name written here
    // does not filter the list.
    if (const auto &selected = m_service->selectedCustomer())
        m_search->setText(selected->customerName);
}

void ReceivePaymentBottomSheet::clearCustomer()
{
    m_service->clearSelectedCustomer();
    // Like setText, clear() does not emit textEdited, so no filtering starts from here.
    m_search->clear();
}

// Sets all five lines each time, so an empty argument wipes what an earlier attempt left there.
// The parameters share one type: swapped arguments would compile and put an error under the wrong
// field.
void ReceivePaymentBottomSheet::showErrors(const QString &mode, const QString &amount, const QString &postingDate,
                                           const QString &referenceNo, const QString &referenceDate)
{
    setError(m_modeError, mode);
    setError(m_amountError, amount);
    setError(m_postingDateError, postingDate);
    setError(m_referenceNoError, referenceNo);
    setError(m_referenceDateError, referenceDate);
}

// Keeps the dialog open over any number of attempts: each createRequested starts its own
// submitNewCustomer, and this coroutine waits only for the dialog to close. The dialog is a child
// of the sheet and can vanish with it, so both pointers are checked afterwards.
QCoro::Task<> ReceivePaymentBottomSheet::createNewCustomer()
{
    QPointer<ReceivePaymentBottomSheet> self(this);
    QPointer<CreateCustomerDialog> dialog = new CreateCustomerDialog(this);
    connect(dialog, &CreateCustomerDialog::createRequested, this,
            [this, dialog](const QString &name, const QString &number, const QString &email) {
                submitNewCustomer(dialog, name, number, email);
            });
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    Q_UNUSED(result);
    if (dialog)
        dialog->deleteLater();
    if (self)
        refresh();
}

// The texts are taken by value because the coroutine outlives the signal that brought them;
// references would dangle after the first co_await. On outcomes not handled at the end, the form
// stays open with its input for another try.
QCoro::Task<> ReceivePaymentBottomSheet::submitNewCustomer(QPointer<CreateCustomerDialog> dialog, QString name,
                                                           QString number, QString email)
{
    QPointer<ReceivePaymentBottomSheet> self(this);
    if (dialog)
        dialog->setBusy(true);
    // Lets the service ask during the call whether the form is still on screen. The QPointer is
    // copied into the lambda, so the question can be asked even after the dialog is deleted.
    std::function<bool()> formOpen = [dialog] { return dialog && dialog->isVisible(); };
    const ReceivePaymentService::CreateOutcome outcome =
        co_await m_service->createCustomer(name, number, email, std::move(formOpen));
    if (!self || !dialog)
        co_return;
    // A Busy outcome leaves the form locked; any other gives it back to the user before it is
    // closed or kept.
    if (outcome != ReceivePaymentService::CreateOutcome::Busy)
        dialog->setBusy(false);
    // Created, or perhaps (told so): the form does not stay to create it twice.
    if (outcome == ReceivePaymentService::CreateOutcome::Created)
        dialog->accept();
    else if (outcome == ReceivePaymentService::CreateOutcome::Unsure)
        dialog->reject();
}

QCoro::Task<> ReceivePaymentBottomSheet::selectReferenceDate()
{
    QPointer<ReceivePaymentBottomSheet> self(this);
    QPointer<ReferenceDateDialog> dialog = new ReferenceDateDialog(this, m_app.clock.now().date());
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    // The date is read before the dialog is released. Cancelling leaves an earlier chosen date in
    // the field.
    if (dialog) {
        if (self && result == QDialog::Accepted)
            m_referenceDate->setText(ReceivePaymentForm::formatDate(dialog->selectedDate()));
        dialog->deleteLater();
    }
}

// Copies the texts before waiting, so edits made during the posting do not reach it. Customer and
// payment mode are not among the fields, since the service already holds them.
QCoro::Task<> ReceivePaymentBottomSheet::postPayment()
{
    QPointer<ReceivePaymentBottomSheet> self(this);
    ReceivePaymentForm::PaymentFields fields;
    fields.amount = m_amount->text();
    fields.postingDate = m_postingDate->text();
    fields.referenceNo = m_referenceNo->text();
    fields.referenceDate = m_referenceDate->text();
    // The sheet may be destroyed during this wait, so no member is touched until `self` has been
    // checked. `result` lives in the coroutine's frame, which keeps the reference to its errors
    // valid.
    const ReceivePaymentService::PaymentResult result = co_await m_service->postPayment(fields);
    if (!self)
        co_return;
    const ReceivePaymentForm::FieldErrors &e = result.errors;
    switch (result.outcome) {
    case ReceivePaymentService::PaymentOutcome::Invalid:
        showErrors(e.mode, e.amount, e.postingDate, e.referenceNo, e.referenceDate);
        break;
    case ReceivePaymentService::PaymentOutcome::Posted:
        showErrors({}, {}, {}, {}, {});
        // The form is emptied before the signal, because paymentPosted makes the dialog accept and
        // close.
        resetForm();
        Q_EMIT paymentPosted();
        break;
    case ReceivePaymentService::PaymentOutcome::Unsure:
        // Perhaps booked, and told so: the sheet closes rather than offer the
        // same payment again.
        showErrors({}, {}, {}, {}, {});
        resetForm();
        Q_EMIT closeRequested();
        break;
    case ReceivePaymentService::PaymentOutcome::Failed:
        // Only the error lines are cleared; the typed values stay, so the cashier can confirm
        // again without entering them anew.
        showErrors({}, {}, {}, {}, {});
        break;
    // Nothing is touched, not even errors already shown, as this call brought no result of its
    // own.
    case ReceivePaymentService::PaymentOutcome::Busy:
        break;
    }
}

// Empties the service's state first and then the fields. Of the error lines only the amount's can
// be cleared from here, through its textChanged handler, so postPayment calls showErrors
// beforehand. The last refresh() is needed when the search was already empty and clear() emits
// nothing.
void ReceivePaymentBottomSheet::resetForm()
{
    m_service->resetForm();
    m_amount->clear();
    m_referenceNo->clear();
    m_referenceDate->clear();
    m_search->clear();
    refresh();
}

// Completes when the dialog closes, whether paid or cancelled; the result is dropped, so a caller
// cannot tell the two apart. `app` is held by reference throughout and must outlive the sheet.
QCoro::Task<> showReceivePaymentBottomSheet(QWidget *context, AppContext &app)
{
    QPointer<SheetDialog> dialog = new SheetDialog(context, true);
    dialog->setObjectName(QStringLiteral("ReceivePaymentSheetDialog"));
    dialog->setWindowTitle(QStringLiteral("Receive Payment"));
    // A bottom sheet: as wide as the window, resting on its lower edge.
    dialog->setCardWidth(context ? context->window()->width() : 600);
    dialog->layout()->setContentsMargins(0, 0, 0, 0);
    dialog->layout()->setAlignment(dialog->card(), Qt::AlignBottom | Qt::AlignHCenter);
    auto *sheet = new ReceivePaymentBottomSheet(app, dialog->card());
    // Set before the dialog opens, so that its reject() can hold the sheet open from the first
    // payment on.
    dialog->sheet = sheet;
    // As tall as the sheet; when a short window leaves the card less, the
    // sheet scrolls instead of laying its fields over each other.
    auto *scroll = new GivingScrollArea(0, dialog->card());
    scroll->setObjectName(QStringLiteral("ReceivePaymentScroll"));
    scroll->setWidget(sheet);
    // Has to follow setWidget, since QScrollArea turns on background filling for the widget it is
    // given. With it off here and on the viewport, the card's own background shows through.
    sheet->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    dialog->body()->addWidget(scroll);
    // Success goes through accept(), which SheetDialog does not guard; a request to close goes
    // through its reject() and is ignored during a posting.
    QObject::connect(sheet, &ReceivePaymentBottomSheet::paymentPosted, dialog, &QDialog::accept);
    QObject::connect(sheet, &ReceivePaymentBottomSheet::closeRequested, dialog, &QDialog::reject);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    Q_UNUSED(result);
    if (dialog)
        dialog->deleteLater();
}
