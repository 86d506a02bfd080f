/*
 * Shapes one customer's statement message into a ledger and gives the shared StatementPreview page
 * what is particular to customers: its look, cell colours, footer figures, note, PDF bytes and
 * file name. The constructor processes the message, picks the form from the ledger and hands
 * model, delegate and footer to build(). The ledger is not changed afterwards, so the screen and
 * the printed statement work from the same figures. The free functions at the end put a page into
 * a host dialog and run it, awaited or not.
 */
#include "ui/customers/CustomerStatementPreviewPage.h"

#include "core/AppContext.h"
#include "core/accounts/StatementLedgerModel.h"
#include "core/accounts/CustomerStatementPdf.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Tones.h"
#include "ui/widgets/BarrierDialog.h"

#include <QColor>

namespace {

constexpr int kFontSize = 13;
// The columns fitted to what this ledger shows.
QList<int> fittedWidths(const StatementLedger &ledger, QList<int> widths)
{
    // A model made only for measuring. The look is an argument of the base class constructor,
    // which runs before m_ledger and m_model exist, so the page's own model cannot serve here.
    StatementLedgerModel model;
    model.setLedger(ledger);
    return StatementPreview::fittedWidths(model, std::move(widths), kFontSize, StatementLedgerModel::RemarksRole);
}

StatementPreview::Look customerLook(const StatementLedger &ledger)
{
    StatementPreview::Look look;
    look.objectName = QStringLiteral("CustomerStatementPreviewPage");
    look.title = QStringLiteral("Customer Statement");
    look.partyGlyph = Icons::Glyph::Person;
    look.partyObjectName = QStringLiteral("PreviewPartyName");
    look.noteObjectName = QStringLiteral("CustomerNote");
    look.rowHeight = 48;
    look.columnWidths = fittedWidths(ledger, {90, 170, 220, 150, 140, 140, 160});
    return look;
}

// Voucher types by colour; the cost centre in small grey type.
void customerCell(const QModelIndex &index, LedgerLineDelegate::Kind kind, QColor &colour, bool &bold, int &size)
{
    // The references keep what the caller put in them unless a branch assigns. Type colours are
    // for Kind::Line rows alone, while the cost centre style applies whatever the kind. An invoice
    // turns orange and bold, a payment only green.
    if (kind == LedgerLineDelegate::Kind::Line && index.column() == StatementLedgerModel::TypeColumn) {
        const QString text = index.data().toString();
        if (text == QLatin1String("Sales Invoice")) {
            colour = QColor(Palette::orange800);
            bold = true;
        } else if (text == QLatin1String("Payment Entry")) {
            colour = QColor(Palette::green800);
        }
    } else if (index.column() == StatementLedgerModel::CostCenterColumn) {
        colour = ShellStyle::kTextMid;
        size = 11;
    }
}

} // namespace

// The message is processed twice because the base class is built before m_ledger and its look
// already needs the ledger. For that reason statementMessage must not be moved from in the first
// call.
CustomerStatementPreviewPage::CustomerStatementPreviewPage(AppContext &ctx, QString partyName, QDateTime startDate,
                                                           QDateTime endDate, std::optional<QJsonObject> statementMessage,
                                                           QWidget *parent)
    : StatementPreview(ctx, customerLook(StatementLedger::process(statementMessage)), std::move(partyName),
                       std::move(startDate), std::move(endDate), parent)
    , m_ledger(StatementLedger::process(statementMessage))
{
    Footer footer;
    const double outstanding = m_ledger.outstandingAmount;
    // The sign goes in as a flag and the amount without it: -500 is passed as false and 500. Zero
    // counts as not owed.
    footer.outstandingText = StatementLedger::formatCurrencyWithSign(outstanding > 0, std::abs(outstanding)) + QStringLiteral(" UGX");
    footer.outstandingOwed = outstanding > 0;
    footer.noteText = noteText();
    // The note's colour flag follows the closing balance, as noteText() does, and not the
    // outstanding amount used above.
    footer.noteOwed = m_ledger.closingBalance > 0;
    footer.closingText = StatementLedger::signedBalance(m_ledger.closingBalance) + QStringLiteral(" UGX");
    QAbstractItemDelegate *delegate = nullptr;
    // With an empty form both pointers stay null and build() receives them so; model() then
    // answers null as well.
    if (form() != Form::Empty) {
        m_model = new StatementLedgerModel(this);
        m_model->setLedger(m_ledger);
        const LedgerLineDelegate::Columns columns{StatementLedgerModel::TypeColumn,    StatementLedgerModel::DebitColumn,
                                                  StatementLedgerModel::CreditColumn,  StatementLedgerModel::BalanceColumn,
                                                  StatementLedgerModel::KindRole,      StatementLedgerModel::RemarksRole};
        delegate = new LedgerLineDelegate(columns, kFontSize, customerCell);
    }
    build(form(), m_model, delegate, footer);
}

CustomerStatementPreviewPage::~CustomerStatementPreviewPage() = default;

CustomerStatementPreviewPage::Form CustomerStatementPreviewPage::form() const
{
    // Transactions decide first, whatever the opening balance is. Without them an opening balance
    // of 1500 gives OpeningBalanceOnly, and exactly 0.0 gives Empty.
    if (!m_ledger.transactions.isEmpty())
        return Form::Statement;
    return m_ledger.openingBalance != 0.0 ? Form::OpeningBalanceOnly : Form::Empty;
}

QString CustomerStatementPreviewPage::noteText() const
{
    // The wording carries the sign, so the amount is formatted positive: a closing balance of
    // -2000 reads as a credit balance of 2000. A settled account gets an empty note.
    const double closing = m_ledger.closingBalance;
    if (closing > 0)
        return QStringLiteral("Note: Customer owes you ") + StatementLedger::formatAmount(closing) + QStringLiteral(" UGX");
    if (closing < 0)
        return QStringLiteral("Note: Customer has a credit balance of ") + StatementLedger::formatAmount(-closing) +
               QStringLiteral(" UGX");
    return QString();
}

QCoro::Task<QByteArray> CustomerStatementPreviewPage::printedStatement() const
{
    // A local of the coroutine, so the document stays alive in its frame while generate() is
    // awaited. The print date comes from the context's clock.
    const CustomerStatementPdf pdf(m_partyName, m_startDate, m_endDate, m_ledger.openingBalance, m_ledger.closingBalance,
                                   m_ledger.totalInvoiced, m_ledger.totalPaid, m_ledger.transactions,
                                   m_ledger.outstandingAmount, m_ctx.clock.now().date(), Palette::documentColours());
    QByteArray bytes = co_await pdf.generate();
    co_return bytes;
}

QString CustomerStatementPreviewPage::pdfFileName() const
{
    return StatementLedger::fileName(m_partyName, m_startDate, m_endDate);
}

const QLoggingCategory &CustomerStatementPreviewPage::logCategory() const
{
    return lcCustomers();
}

QCoro::Task<> openCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                           QDateTime endDate, std::optional<QJsonObject> statementMessage,
                                           std::shared_ptr<FileShareSeam> share)
{
    // The host comes first because its card is the page's parent. The page keeps using ctx, so the
    // context must outlive the dialog.
    BarrierDialog *dialog = statementPreviewHost(context, QStringLiteral("CustomerStatementPreviewHost"));
    auto *page = new CustomerStatementPreviewPage(ctx, std::move(partyName), std::move(startDate), std::move(endDate),
                                                  std::move(statementMessage), dialog->card());
    co_await runStatementPreview(dialog, page, std::move(share));
}

// The arguments are moved into the coroutine's own parameters, so they outlast this call. Dropping
// the returned task does not stop a QCoro coroutine.
void showCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                  QDateTime endDate, std::optional<QJsonObject> statementMessage)
{
    // Returns at once: the preview lives on by itself until closed.
    openCustomerStatementPreview(context, ctx, std::move(partyName), std::move(startDate), std::move(endDate),
                                 std::move(statementMessage));
}
