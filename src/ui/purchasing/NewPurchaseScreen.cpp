/*
 * Drives a three-step modal form that picks a supplier, collects purchase lines, takes payment
 * details and posts the result as one purchase. The constructor builds all the widgets once; after
 * that, handlers write the choice, the lines model or the payment record and call redraw, which
 * derives texts, colours and enabled states from them. setStep moves between pages, and the main
 * button either advances or starts submitPurchase. That coroutine may outlive the dialog, so it
 * copies what it needs before it waits and checks for the dialog before touching it again.
 * showNewPurchasePopup opens the dialog, waits for it to close and then schedules its deletion.
 */
#include "core/format/TypedFigure.h"
#include "ui/widgets/FigureReason.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/widgets/LayoutTools.h"
#include "core/platform/LateOutcome.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/api/ApiClient.h"
#include "core/format/Cents.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/purchasing/PurchaseItemsStep.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "core/session/AuthProvider.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The screen's one style sheet for its fixed parts; the step indicator, the
// payment switch and the main button follow the form. The items step carries
// its own.
QString screenSheet()
{
    // Pairs the value of a label's "variant" property with the style rules that value selects.
    struct Variant
    {
        const char *name;
        const char *css;
    };
    // A label given a name that is not in this table gets no rule from this sheet, so a new
    // variant has to be added here as well as at its label() call.
    static constexpr Variant kVariants[] = {
        {"title", "font-size: 20px; font-weight: 800; color: @slate800;"},
        {"subtitle", "font-size: 13px; color: @slate500;"},
        {"stepTitle", "font-size: 18px; font-weight: 700; color: @slate800;"},
        {"sectionTitle", "font-size: 16px; font-weight: 700; color: @slate800;"},
        {"selectedCaption", "font-size: 12px; color: @green600; font-weight: 700;"},
        {"caption", "font-size: 13px; font-weight: 600; color: @slate700;"},
        {"exceeds", "font-size: 12px; color: @red600;"},
        {"rowCaption", "font-size: 14px; color: @slate600;"},
        {"rowValue", "font-size: 14px; font-weight: 700; color: @slate800;"},
        {"totalCaption", "font-size: 17px; font-weight: 800; color: @slate600;"},
        {"totalValue", "font-size: 17px; font-weight: 700; color: @slate800;"},
    };
    QString css = QStringLiteral(
        "#NewPurchaseHeader { background: @slate50; border-bottom: 1px solid @slate200;"
        " border-top-left-radius: 16px; border-top-right-radius: 16px; }"
        "#NewPurchaseHeader QToolButton#CloseButton { background: @slate100; border: none; border-radius: 8px; padding: 8px; }"
        "#NewPurchaseFooter { background: @slate50; border-top: 1px solid @slate200;"
        " border-bottom-left-radius: 16px; border-bottom-right-radius: 16px; }"
        "#NewPurchaseFooter QPushButton#BackButton { background: white; color: @navy; border: 1px solid @navy; border-radius: 10px;"
        " padding: 10px 20px; font-family: Inter; font-size: 14px; font-weight: 600; }"
        "QFrame[variant=\"panel\"] { background: white; border: 1px solid @slate200; border-radius: 12px; }"
        "QFrame#SummaryDivider { background: @slate200; }"
        "QLineEdit#SupplierSearch, QLineEdit#AmountField, QLineEdit#ReferenceField, QPlainTextEdit#RemarksField {"
        " font-family: Inter; font-size: 14px; padding: 8px 10px; border: 1px solid @slate300;"
        " border-radius: 10px; background: white; color: @slate800; }"
        "QLineEdit#SupplierSearch:focus, QLineEdit#AmountField:focus, QLineEdit#ReferenceField:focus,"
        " QPlainTextEdit#RemarksField:focus { border: 2px solid @navy; }"
        "QListWidget#SupplierOptions { font-family: Inter; font-size: 14px; border: 1px solid @slate200; border-radius: 10px; }"
        "QListWidget#SupplierOptions::item { padding: 9px; border-bottom: 1px solid @slate100; color: @slate800; }"
        "QListWidget#SupplierOptions::item:hover { background: @navyTint; }");
    // Each entry becomes one selector rule; "exceeds", for example, yields
    // QLabel[variant="exceeds"] with the shared font and background first and its 12px red text
    // after them.
    for (const Variant &v : kVariants)
        css += QStringLiteral("QLabel[variant=\"%1\"] { font-family: Inter; background: transparent; %2 }")
                   .arg(QLatin1String(v.name), QLatin1String(v.css));
    // The colour names are resolved after the loop, so those inside the variant rules are replaced
    // along with those in the fixed part.
    return Palette::sheet(css);
}

// With a variant the label takes its look from the screen's sheet. With a null variant it gets a
// sheet of its own, which suits the step circles and names, as redraw replaces that sheet whenever
// the step changes.
QLabel *label(QWidget *parent, const QString &text, const char *variant, const QString &name = {})
{
    auto *l = new QLabel(text, parent);
    // Supplier names reach these labels, and plain text keeps a name containing markup characters
    // from being rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    if (variant)
        l->setProperty("variant", QLatin1String(variant));
    else
        l->setStyleSheet(QStringLiteral("font-family: Inter; background: transparent;"));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QFrame *panel(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setProperty("variant", QStringLiteral("panel"));
    return f;
}

// Hands the value label back through `value` so that redraw can fill it later; it starts empty.
// The row is the label's parent, so the caller must not delete it.
QWidget *summaryRow(QWidget *parent, const QString &caption, QLabel **value, bool isTotal)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(label(row, caption, isTotal ? "totalCaption" : "rowCaption"));
    h->addStretch(1);
    *value = label(row, QString(), isTotal ? "totalValue" : "rowValue");
    h->addWidget(*value);
    return row;
}

} // namespace

// The order matters here. The lines model exists before the items step that refers to it, fitCard
// needs the items step, and setStep comes last because its redraw touches widgets of the header,
// the footer and both built pages.
NewPurchaseScreen::NewPurchaseScreen(QString baseUrl, QWidget *context, AppContext &app, QList<PurchaseItem> items,
                                     std::function<void()> onCreated, QStringList paymentModes, QList<Supplier> suppliers)
    : BarrierDialog(context)
    , m_baseUrl(std::move(baseUrl))
    , m_app(app)
    , m_items(std::move(items))
    , m_onCreated(std::move(onCreated))
    , m_paymentModes(std::move(paymentModes))
    , m_suppliers(std::move(suppliers))
    , m_lines(new PurchaseLinesModel(this))
{
    setObjectName(QStringLiteral("NewPurchaseScreen"));
    setWindowTitle(QStringLiteral("New Purchase Order"));
    setStyleSheet(screenSheet());
    // The card has no padding of its own, so the header and footer backgrounds reach its edges;
    // each section sets its own margins.
    body()->setContentsMargins(0, 0, 0, 0);
    body()->setSpacing(0);
    body()->addWidget(buildHeader());

    m_steps = new QStackedWidget(card());
    // Puts a step in its own scroll area, which takes ownership of the page; that is why the page
    // builders can create their widget without a parent.
    auto wrap = [this](QWidget *step) {
        auto *scroll = new QScrollArea(m_steps);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The bar's room is kept: a part of the step coming or going never
        // narrows the fields under the pointer.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setWidget(step);
        return scroll;
    };
    // Pages go in as supplier, items, payment. setStep uses the step number directly as the stack
    // index, so this order must match the step constants.
    m_steps->addWidget(wrap(buildSupplierStep()));
    m_itemsStep = new PurchaseItemsStep(*m_lines, m_items, m_steps);
    m_itemsStep->setContentsMargins(24, 16, 24, 16);
    m_steps->addWidget(m_itemsStep);
    m_steps->addWidget(wrap(buildPaymentStep()));
    body()->addWidget(m_steps, 1);
    body()->addWidget(buildFooter());

    connect(m_itemsStep, &PurchaseItemsStep::refreshRequested, this, &NewPurchaseScreen::refreshItems);
    connect(m_itemsStep, &PurchaseItemsStep::goBackRequested, this, [this] { setStep(SupplierStep); });
    // Editing a line can change the total, the item count, the note about the amount and whether
    // the main button is enabled, so every change of lines goes through the full redraw.
    connect(m_lines, &PurchaseLinesModel::linesChanged, this, &NewPurchaseScreen::redraw);

    checkItemsLoaded();
    updateSupplierOptions(QString());
    fitCard();
    setStep(SupplierStep);
}

NewPurchaseScreen::~NewPurchaseScreen() = default;

// Does nothing when items were passed in. With an empty list it logs a warning and shows the error
// text in the items step, but one turn of the event loop later, when the constructor has finished.
void NewPurchaseScreen::checkItemsLoaded()
{
    if (!m_items.isEmpty())
        return;
    qCWarning(lcPurchasing).noquote() << "Warning: NewPurchaseScreen initialized with empty items list";
    QPointer<NewPurchaseScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        // A closed dialog still exists until its deferred deletion runs, so the pointer test alone
        // would let this update a dialog the user has already left.
        if (!self || self->m_closed)
            return;
        self->m_itemsError = QString::fromLatin1(kItemsLoading);
        self->m_itemsStep->setItemsError(self->m_itemsError);
        self->redraw();
    });
}

// Loads nothing: the item list stays the one given to the constructor, and the request is answered
// with a notice.
void NewPurchaseScreen::refreshItems()
{
    m_app.notifier.error(QString::fromLatin1(kCannotRefresh), 2000);
}

bool NewPurchaseScreen::canProceedToStep2() const
{
    // Never on while a quantity or rate field shows other than its line holds.
    return NewPurchase::canProceedToStep2(m_lines->lines()) && m_lines->allShown();
}

double NewPurchaseScreen::subtotal() const
{
    return m_lines->subtotal();
}

// Judged against the current subtotal, so the answer can change when a line changes and not just
// when the payment does. It does not look at the supplier, which submitPurchase tests for itself.
bool NewPurchaseScreen::canSubmit() const
{
    return NewPurchase::canSubmit(m_payment, subtotal());
}

// Creates the step indicator without numbers or colours; redraw supplies them through
// m_stepCircles, m_stepLabels and m_connectors, whose positions follow the step numbers.
QWidget *NewPurchaseScreen::buildHeader()
{
    auto *header = new QFrame(card());
    header->setObjectName(QStringLiteral("NewPurchaseHeader"));
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(24, 16, 24, 12);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(header, QStringLiteral("New Purchase Order"), "title"));
    titles->addWidget(label(header, QStringLiteral("Create a purchase order from supplier"), "subtitle"));
    top->addLayout(titles, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 18, QColor(Palette::slate600)));
    close->setCursor(Qt::PointingHandCursor);
    // Closing goes through reject and so through done, which marks the dialog as closed for a post
    // that is still running.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(top);

    auto *indicator = new QHBoxLayout;
    indicator->setContentsMargins(40, 10, 40, 0);
    const QStringList names{QStringLiteral("Supplier"), QStringLiteral("Items"), QStringLiteral("Payment")};
    for (int i = 0; i < names.size(); ++i) {
        auto *step = new QVBoxLayout;
        step->setSpacing(4);
        auto *circle = label(header, QString(), nullptr);
        circle->setObjectName(QStringLiteral("StepCircle%1").arg(i));
        // The 36 pixel square and the 18 pixel corner radius set in redraw together make the
        // circle; change one and the other has to follow.
        circle->setFixedSize(36, 36);
        circle->setAlignment(Qt::AlignCenter);
        auto *name = label(header, names.at(i), nullptr, QStringLiteral("StepLabel%1").arg(i));
        step->addWidget(circle, 0, Qt::AlignHCenter);
        step->addWidget(name, 0, Qt::AlignHCenter);
        indicator->addLayout(step);
        m_stepCircles.append(circle);
        m_stepLabels.append(name);
        // A connector follows each step but the last, so three steps give two connectors, and
        // connector i joins step i to step i + 1.
        if (i + 1 < names.size()) {
            auto *line = new QFrame(header);
            line->setFixedHeight(3);
            indicator->addWidget(line, 1, Qt::AlignTop);
            indicator->itemAt(indicator->count() - 1)->setAlignment(Qt::AlignVCenter);
            m_connectors.append(line);
        }
    }
    col->addLayout(indicator);
    return header;
}

QWidget *NewPurchaseScreen::buildFooter()
{
    auto *footer = new QFrame(card());
    footer->setObjectName(QStringLiteral("NewPurchaseFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 24, 12);
    m_back = new QPushButton(QStringLiteral("Back"), footer);
    m_back->setObjectName(QStringLiteral("BackButton"));
    m_back->setCursor(Qt::PointingHandCursor);
    // The clamp keeps the index valid, though redraw hides the button on the first step.
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(std::max(0, m_currentStep - 1)); });
    row->addWidget(m_back);
    row->addStretch(1);
    m_main = new QPushButton(footer);
    m_main->setObjectName(QStringLiteral("MainButton"));
    m_main->setCursor(Qt::PointingHandCursor);
    m_main->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    // One button serves all the steps and decides at the click from m_currentStep. The click
    // itself checks nothing before advancing: redraw keeps the button disabled until the current
    // step is complete.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_currentStep < PaymentStep)
            setStep(m_currentStep + 1);
        else
            submitPurchase(); // not awaited: the dialog guards itself
    });
    row->addWidget(m_main);
    return footer;
}

QWidget *NewPurchaseScreen::buildSupplierStep()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SupplierStep"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    col->addWidget(label(page, QStringLiteral("Select a Supplier"), "stepTitle"));
    col->addWidget(label(page, QStringLiteral("Choose the supplier for this purchase order"), "subtitle"));
    m_supplierSearch = new QLineEdit(page);
    m_supplierSearch->setObjectName(QStringLiteral("SupplierSearch"));
    m_supplierSearch->setPlaceholderText(QStringLiteral("Search supplier..."));
    m_supplierSearch->addAction(Icons::icon(Icons::Glyph::Search, 16, QColor(Palette::slate400)), QLineEdit::LeadingPosition);
    // textEdited fires for typing but not for setText or clear. Choosing a supplier can therefore
    // write the name into the field without filtering the list, and setStep has to refresh the
    // list itself after clearing the field.
    connect(m_supplierSearch, &QLineEdit::textEdited, this, &NewPurchaseScreen::updateSupplierOptions);
    col->addWidget(m_supplierSearch);
    m_supplierOptions = new QListWidget(page);
    m_supplierOptions->setObjectName(QStringLiteral("SupplierOptions"));
    m_supplierOptions->setMaximumHeight(220);
    connect(m_supplierOptions, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row number is the link between the visible entry and its supplier, so two suppliers
        // with the same name are still told apart. The range test covers an item that is no longer
        // in the list.
        const int i = m_supplierOptions->row(item);
        if (i < 0 || i >= m_shownOptions.size())
            return;
        // The selection is kept apart from the search: typing something else afterwards filters
        // the options but leaves the chosen supplier in place until another one is clicked.
        m_selectedSupplier = m_shownOptions.at(i);
        m_supplierSearch->setText(m_selectedSupplier->supplierName);
        redraw();
    });
    col->addWidget(m_supplierOptions);
    m_selectedCard = panel(page, QStringLiteral("SelectedSupplierCard"));
    auto *sc = new QVBoxLayout(m_selectedCard);
    sc->addWidget(label(m_selectedCard, QStringLiteral("Selected Supplier"), "selectedCaption"));
    m_selectedName = label(m_selectedCard, QString(), "sectionTitle",
                           QStringLiteral("SelectedSupplierName"));
    sc->addWidget(m_selectedName);
    col->addWidget(m_selectedCard);
    col->addStretch(1);
    return page;
}

// Refills the list and m_shownOptions together and in the same order. The click handler relies on
// that, so neither may be sorted or filtered alone.
void NewPurchaseScreen::updateSupplierOptions(const QString &search)
{
    m_shownOptions = NewPurchase::supplierOptions(m_suppliers, search);
    m_supplierOptions->clear();
    for (const Supplier &s : std::as_const(m_shownOptions))
        m_supplierOptions->addItem(s.supplierName);
}

// Builds the order summary and the payment form. The summary values stay empty until redraw fills
// them, while the form's signals write each input into m_payment as it changes, so submitting
// reads the record and not the widgets.
QWidget *NewPurchaseScreen::buildPaymentStep()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("PaymentStep"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(14);

    auto *summary = panel(page, QStringLiteral("OrderSummary"));
    auto *sv = new QVBoxLayout(summary);
    sv->setContentsMargins(18, 14, 18, 14);
    sv->addWidget(label(summary, QStringLiteral("Order Summary"), "sectionTitle"));
    sv->addWidget(summaryRow(summary, QStringLiteral("Supplier"), &m_summarySupplier, false));
    sv->addWidget(summaryRow(summary, QStringLiteral("Items"), &m_summaryItems, false));
    auto *divider = new QFrame(summary);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("SummaryDivider"));
    sv->addWidget(divider);
    sv->addWidget(summaryRow(summary, QStringLiteral("Total Amount"), &m_summaryTotal, true));
    m_summaryTotal->setObjectName(QStringLiteral("SummaryTotal"));
    m_summaryItems->setObjectName(QStringLiteral("SummaryItems"));
    col->addWidget(summary);

    auto *info = panel(page, QStringLiteral("PaymentInformation"));
    auto *iv = new QVBoxLayout(info);
    iv->setContentsMargins(18, 14, 18, 14);
    iv->setSpacing(8);
    iv->addWidget(label(info, QStringLiteral("Payment Information"), "sectionTitle"));
    auto *toggle = new QHBoxLayout;
    toggle->setSpacing(0);
    m_unpaid = new QPushButton(QStringLiteral("Unpaid"), info);
    m_unpaid->setObjectName(QStringLiteral("UnpaidToggle"));
    m_paid = new QPushButton(QStringLiteral("Paid"), info);
    m_paid->setObjectName(QStringLiteral("PaidToggle"));
    for (QPushButton *b : {m_unpaid, m_paid}) {
        b->setCursor(Qt::PointingHandCursor);
        toggle->addWidget(b, 1);
    }
    connect(m_unpaid, &QPushButton::clicked, this, [this] { setPaymentStatus(QStringLiteral("unpaid")); });
    connect(m_paid, &QPushButton::clicked, this, [this] { setPaymentStatus(QStringLiteral("paid")); });
    iv->addLayout(toggle);

    // Everything that applies to a paid order sits in this one container, so redraw can show or
    // hide it in a single call. Hiding clears nothing: switching to unpaid and back brings the
    // typed values up again.
    m_paidFields = new QWidget(info);
    auto *pv = new QVBoxLayout(m_paidFields);
    pv->setContentsMargins(0, 6, 0, 0);
    pv->setSpacing(6);
    pv->addWidget(label(m_paidFields, QStringLiteral("Select Payment Method"), "caption"));
    m_modeChips = new QWidget(m_paidFields);
    auto *chips = new QHBoxLayout(m_modeChips);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const QString &mode : std::as_const(m_paymentModes)) {
        auto *chip = new QPushButton(mode, m_modeChips);
        chip->setObjectName(QStringLiteral("ModeChip"));
        chip->setCursor(Qt::PointingHandCursor);
        // The mode is captured by value because the loop's reference is gone by the time a chip is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, mode] { setPaymentMode(mode); });
        chips->addWidget(chip);
        // redraw finds the chosen chip by comparing its text with the stored mode, so a chip's
        // text must remain exactly the mode's name.
        m_modeButtons.append(chip);
    }
    chips->addStretch(1);
    pv->addWidget(m_modeChips);
    pv->addWidget(label(m_paidFields, QStringLiteral("Payment Amount"), "caption"));
    m_amount = new QLineEdit(m_paidFields);
    m_amount->setObjectName(QStringLiteral("AmountField"));
    m_amount->setPlaceholderText(QStringLiteral("Enter amount"));
    m_amountReason = FigureReason::make(m_paidFields, QStringLiteral("AmountReason"));
    connect(m_amount, &QLineEdit::textChanged, this, [this](const QString &t) {
        // A text that is no plain amount above 0 stays as typed and says why;
        // nothing is paid on it.
        const QString problem = t.trimmed().isEmpty() ? QString() : TypedFigure::amountProblem(t);
        // A blank field is not treated as a problem, so no reason appears before anything is
        // typed. A text with a problem sets the amount to 0.0, which replaces any valid amount
        // read a keystroke earlier.
        m_payment.amount = problem.isEmpty() ? NewPurchase::readAmount(t) : 0.0;
        FigureReason::show(m_amountReason, problem);
        redraw();
    });
    pv->addWidget(m_amount);
    pv->addWidget(m_amountReason);
    m_exceeds = label(m_paidFields, QStringLiteral("Amount exceeds total"), "exceeds",
                      QStringLiteral("AmountExceeds"));
    // The note and the reference keep their room while hidden: an amount
    // typed past the total, or a mode chosen, moves nothing below them.
    Kit::keepRoom(m_exceeds);
    pv->addWidget(m_exceeds);
    m_referenceBox = new QWidget(m_paidFields);
    Kit::keepRoom(m_referenceBox);
    auto *rv = new QVBoxLayout(m_referenceBox);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(label(m_referenceBox, QStringLiteral("Reference Number"), "caption"));
    m_reference = new QLineEdit(m_referenceBox);
    m_reference->setObjectName(QStringLiteral("ReferenceField"));
    m_reference->setPlaceholderText(QStringLiteral("Transaction reference"));
    connect(m_reference, &QLineEdit::textChanged, this, [this](const QString &t) { m_payment.reference = t; });
    rv->addWidget(m_reference);
    pv->addWidget(m_referenceBox);
    pv->addWidget(label(m_paidFields, QStringLiteral("Remarks (Optional)"), "caption"));
    m_remarks = new QPlainTextEdit(m_paidFields);
    m_remarks->setObjectName(QStringLiteral("RemarksField"));
    m_remarks->setPlaceholderText(QStringLiteral("Optional remarks"));
    m_remarks->setFixedHeight(64);
    connect(m_remarks, &QPlainTextEdit::textChanged, this, [this] { m_payment.remarks = m_remarks->toPlainText(); });
    pv->addWidget(m_remarks);
    iv->addWidget(m_paidFields);
    col->addWidget(info);
    col->addStretch(1);
    return page;
}

// Changes the status alone; the mode, amount, reference and remarks entered so far stay in
// m_payment.
void NewPurchaseScreen::setPaymentStatus(const QString &status)
{
    m_payment.status = status;
    redraw();
}

// Sets the mode and its need for a reference together, so the two cannot disagree; redraw then
// shows or hides the reference field to match.
void NewPurchaseScreen::setPaymentMode(const QString &mode)
{
    m_payment.mode = mode;
    m_payment.requiresReference = NewPurchase::requiresReference(mode);
    redraw();
}

// Switches the page and then redraws, since the header, the Back button and the main button all
// depend on the step. It does not check whether the step may be entered; that is left to the
// buttons that call it.
void NewPurchaseScreen::setStep(int step)
{
    m_currentStep = step;
    m_steps->setCurrentIndex(step);
    if (step == SupplierStep) {
        // Returning to this step gives an empty search and a refreshed list, while the earlier
        // choice is kept and remains visible in its card.
        m_supplierSearch->clear();
        updateSupplierOptions(QString());
        m_supplierSearch->setFocus();
    } else if (step == ItemsStep) {
        qCInfo(lcPurchasing).noquote() << "Building items step with" << m_items.size() << "items";
    }
    redraw();
}

// Recomputes everything that depends on the form's state and changes none of that state, so it may
// be called any number of times. A handler that changes something shown here has to call it, or
// the screen goes stale.
void NewPurchaseScreen::redraw()
{
    const QString navy = Palette::sheet(QStringLiteral("@navy"));
    // With m_currentStep at 1, circle 0 shows a white check on navy, circle 1 a white 2 on navy
    // and circle 2 a grey 3. A label holds either a pixmap or a text, so stepping back replaces
    // the check with the number again.
    for (int i = 0; i < m_stepCircles.size(); ++i) {
        const bool on = i <= m_currentStep;
        if (i < m_currentStep)
            m_stepCircles[i]->setPixmap(Icons::pixmap(Icons::Glyph::Check, 18, Qt::white));
        else
            m_stepCircles[i]->setText(QString::number(i + 1));
        m_stepCircles[i]->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 15px; font-weight: 700; border-radius: 18px; color: %1; background: %2;")
                                            .arg(on ? QStringLiteral("white") : Palette::sheet(QStringLiteral("@slate400")),
                                                 on ? navy : Palette::sheet(QStringLiteral("@slate200"))));
        m_stepLabels[i]->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; background: transparent; color: %1; font-weight: %2;")
                                           .arg(on ? navy : Palette::sheet(QStringLiteral("@slate400")), on ? QStringLiteral("700") : QStringLiteral("400")));
    }
    // A connector turns navy once the step on its left is passed: at step 1 the first is navy and
    // the second is still grey.
    for (int i = 0; i < m_connectors.size(); ++i)
        m_connectors[i]->setStyleSheet(QStringLiteral("background: %1;").arg(i < m_currentStep ? navy : Palette::sheet(QStringLiteral("@slate200"))));

    m_selectedCard->setVisible(m_selectedSupplier.has_value());
    m_selectedName->setText(m_selectedSupplier ? m_selectedSupplier->supplierName : QString());

    m_summarySupplier->setText(m_selectedSupplier ? m_selectedSupplier->supplierName : QString());
    m_summaryItems->setText(Counted::of(m_lines->rowCount(), QStringLiteral("item"), QStringLiteral("items")));
    // The subtotal comes from the model, so while some field shows something other than its line
    // holds, a placeholder stands in for a total that would not match the screen.
    m_summaryTotal->setText(m_lines->allShown() ? Cents::format(subtotal()) : TypedFigure::noFigure());
    const bool paid = m_payment.isPaid();
    // The palette names are resolved first and %1 and %2 are left in place, so this one template
    // serves both halves of the switch with their colours swapped.
    const QString seg = Palette::sheet(QStringLiteral("QPushButton { font-family: Inter; font-size: 14px; font-weight: 700; padding: 10px; border: 1px solid @slate300;"
                                       " color: %1; background: %2; }"));
    m_unpaid->setStyleSheet(seg.arg(paid ? Palette::sheet(QStringLiteral("@slate600")) : QStringLiteral("white"), paid ? QStringLiteral("white") : Palette::sheet(QStringLiteral("@amber500"))));
    m_paid->setStyleSheet(seg.arg(paid ? QStringLiteral("white") : Palette::sheet(QStringLiteral("@slate600")), paid ? Palette::sheet(QStringLiteral("@green600")) : QStringLiteral("white")));
    m_paidFields->setVisible(paid);
    for (QPushButton *chip : std::as_const(m_modeButtons)) {
        // The mode is empty until a chip is clicked, and then no chip is highlighted.
        const bool on = m_payment.mode && *m_payment.mode == chip->text();
        chip->setStyleSheet(QStringLiteral("QPushButton { font-family: Inter; font-size: 13px; font-weight: 600; border-radius: 14px; padding: 6px 14px;"
                                           " border: 1px solid %1; color: %2; background: %3; }")
                                .arg(on ? navy : Palette::sheet(QStringLiteral("@slate300")), on ? QStringLiteral("white") : Palette::sheet(QStringLiteral("@slate700")),
                                     on ? navy : QStringLiteral("white")));
    }
    // The comparison is strict: for a total of 100, an amount of 100 shows no note and 100.01
    // does.
    m_exceeds->setVisible(m_payment.amount > subtotal());
    m_referenceBox->setVisible(m_payment.requiresReference);

    m_back->setVisible(m_currentStep > SupplierStep);
    // Starts disabled and is turned on by the rule of the current step: a chosen supplier, valid
    // lines, or a payment that can be submitted.
    bool enabled = false;
    QString colour = navy;
    if (m_currentStep == SupplierStep) {
        enabled = m_selectedSupplier.has_value();
    } else if (m_currentStep == ItemsStep) {
        enabled = canProceedToStep2();
    } else {
        // A running post disables the button, which gives the user the visible side of the same
        // guard that submitPurchase applies.
        enabled = canSubmit() && !m_isSubmitting;
        if (paid)
            colour = Palette::sheet(QStringLiteral("@green600"));
    }
    m_main->setText(m_isSubmitting ? QStringLiteral("…") : (m_currentStep == PaymentStep ? QStringLiteral("Create Order") : QStringLiteral("Continue")));
    m_main->setIcon(m_currentStep == PaymentStep || m_isSubmitting ? QIcon() : Icons::icon(Icons::Glyph::ArrowForward, 16, Qt::white));
    m_main->setEnabled(enabled);
    // The palette pass runs before the colour is inserted, and `colour` is already a resolved
    // value, so nothing is left for the palette to replace afterwards.
    m_main->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 10px 22px;"
                                         " font-family: Inter; font-size: 14px; font-weight: 700; }"
                                         "QPushButton:disabled { background: @slate300; color: @slate50; }"))
                              .arg(colour));
}

// Returns at once when the payment is not acceptable, a post is already running or no supplier is
// chosen. After the wait, members may be used only where `open` is true; the other paths work on
// locals.
QCoro::Task<> NewPurchaseScreen::submitPurchase()
{
    if (!canSubmit() || m_isSubmitting || !m_selectedSupplier)
        co_return;
    // Becomes null if the dialog is destroyed during the wait; `this` would then dangle without
    // any sign of it.
    QPointer<NewPurchaseScreen> self(this);
    // What the outcome needs once the dialog may have closed: a post that
    // settles later still reloads the dashboard, and its failure is still told.
    Notifier &notifier = m_app.notifier;
    // These are references into the application context, not copies, so the context has to outlive
    // the post as well as the dialog.
    ItemFetchService &catalogue = m_app.items;
    PurchaseEvents &purchases = m_app.purchases;
    const std::function<void()> onCreated = m_onCreated;
    const QString supplier = m_selectedSupplier->supplierName;
    const double total = subtotal();
    // Set before the coroutine first suspends, so a second click during the wait ends at the guard
    // above and does not post again.
    m_isSubmitting = true;
    redraw();
    // The body is built before the wait, from the lines and payment as they are now, so it is not
    // affected by anything that happens to the form later.
    const QJsonObject body = NewPurchase::buildBody(*m_selectedSupplier, m_app.clock.today(), m_lines->lines(), m_payment);
    ApiRequest req = NewPurchase::buildRequest(m_baseUrl, m_app.auth.apiCredentials(), body);
    // The goods came into stock and into the supplier's account: the
    // catalogue and the dashboard follow, also when this dialog has closed.
    LateOutcome::Write write(notifier, NewPurchase::purchaseWhat(supplier, total));
    const NewPurchase::PostResult result = co_await NewPurchase::submit(m_app.api, std::move(req), &catalogue, &purchases);
    // False in two cases: the dialog has been destroyed, or it has been closed and is still
    // waiting for deletion.
    const bool open = self && !self->m_closed;
    if (result.ok) {
        qCInfo(lcPurchasing).noquote() << LogSym::Ok << "Purchase invoice created for" << supplier;
        if (open) {
            notifier.success(result.message, 4000);
            accept();
        } else {
            // The screen has gone: the notice names the purchase and the invoice made.
            write.recorded(result.document);
        }
        // Runs whether or not the dialog is still open, from the local copy. The test is needed
        // because calling an empty std::function throws.
        if (onCreated)
            onCreated();
        co_return;
    }
    qCWarning(lcPurchasing).noquote() << LogSym::Error << "Purchase invoice not created:" << result.message;
    // Failures split three ways: a possibly recorded purchase closes an open dialog, a refusal
    // after closing is told through `write`, and a refusal with the dialog still open falls
    // through to the lines below.
    if (!open || result.mayBeRecorded) {
        // Gone, or perhaps booked: told once, naming the purchase, standing
        // until it is closed. The dialog does not stay to create it twice;
        // the dashboard reloads.
        if (open) {
            m_isSubmitting = false;
            reject();
        }
        if (result.mayBeRecorded)
            write.mayBeRecorded(result.message);
        else
            write.refused(result.message);
        co_return;
    }
    // A plain refusal keeps the dialog and all its entries. Clearing the flag before redraw
    // enables the button again, so the user can correct the form and retry.
    m_isSubmitting = false;
    notifier.error(result.message, 4000);
    redraw();
}

// accept and reject both end here, so this is the one place that records the closing. The flag is
// set before the base class runs, so whatever reacts to the dialog finishing already sees it.
void NewPurchaseScreen::done(int result)
{
    m_closed = true;
    BarrierDialog::done(result);
}

// Sizes the card to 85 % of the dialog, less where the margins need it, but at least 300 each way.
// At 1000 by 700 it is 850 by 595. At 1000 by 400 the height is 336, because 400 less two margins
// of 32 is below 85 %.
void NewPurchaseScreen::fitCard()
{
    const QSize area = size();
    const bool narrow = area.width() < 800;
    const int margin = narrow ? 16 : 32;
    // The lower bound is applied last and wins over the margins: at a height of 300 they would
    // leave 236, yet the card stays 300 high.
    card()->setFixedSize(std::max(300, std::min(static_cast<int>(area.width() * 0.85), area.width() - 2 * margin)),
                         std::max(300, std::min(static_cast<int>(area.height() * 0.85), area.height() - 2 * margin)));
    // The line layout follows the dialog's full width, not the narrower width of the card.
    m_itemsStep->setLayoutMode(purchaseLineLayoutFor(area.width()));
}

// The base class handles the new size first; the card is then fitted to it.
void NewPurchaseScreen::resizeEvent(QResizeEvent *event)
{
    BarrierDialog::resizeEvent(event);
    fitCard();
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// where references to a caller's temporaries would dangle. It completes when the dialog closes,
// which can be before a running post has settled.
QCoro::Task<> showNewPurchasePopup(QString baseUrl, QWidget *context, AppContext &app, QList<PurchaseItem> items,
                                   std::function<void()> onCreated, QStringList paymentModes, QList<Supplier> suppliers)
{
    auto *dialog = new NewPurchaseScreen(std::move(baseUrl), context, app, std::move(items), std::move(onCreated),
                                         std::move(paymentModes), std::move(suppliers));
    // The dialog can be destroyed by its parent during the wait, and the guard prevents a second
    // deletion.
    QPointer<NewPurchaseScreen> guard(dialog);
    dialog->open();
    co_await awaitDialog(dialog);
    if (guard)
        guard->deleteLater();
}
