/*
 * Builds the supplier statement preview on the shared StatementPreview base, supplying its look,
 * cell styling, footer, PDF and file name. openStatementPreview makes the host dialog and a page
 * inside it, then waits on the run of the preview. The page turns raw statement, invoice and
 * payment JSON into one SupplierLedger, and the footer, table model and PDF all read that ledger.
 * Whether it holds transactions, or just an opening balance, decides the form that is built.
 */
#include "ui/purchasing/StatementPreviewPage.h"

#include "core/AppContext.h"
#include "core/accounts/StatementLedger.h"
#include "core/accounts/SupplierStatementPdf.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Tones.h"
#include "ui/widgets/BarrierDialog.h"

#include <QColor>

namespace {

// Used both to measure the columns and to draw the lines; if the two sizes differed, the fitted
// widths would no longer match the text.
constexpr int kFontSize = 12;
// The columns fitted to what this ledger shows.
QList<int> fittedWidths(const SupplierLedger &ledger, QList<int> widths)
{
    // A throwaway model, because widths are needed for the base class's constructor, before the
    // page has a model of its own.
    SupplierLedgerModel model;
    model.setLedger(ledger);
    return StatementPreview::fittedWidths(model, std::move(widths), kFontSize, SupplierLedgerModel::RemarksRole);
}

StatementPreview::Look supplierLook(const SupplierLedger &ledger)
{
    StatementPreview::Look look;
    look.objectName = QStringLiteral("StatementPreviewPage");
    look.title = QStringLiteral("Supplier Statement");
    look.partyGlyph = Icons::Glyph::Store;
    look.partyObjectName = QStringLiteral("PreviewSupplierName");
    look.noteObjectName = QStringLiteral("SupplierNote");
    look.rowHeight = 40;
    // Starting widths in column order, 1010 in total before fitting; adding or reordering model
    // columns means changing this list too.
    look.columnWidths = fittedWidths(ledger, {100, 180, 280, 150, 150, 150});
    // The description takes whatever width the dialog has beyond the figures.
    look.stretchColumn = SupplierLedgerModel::VoucherColumn;
    return look;
}

// The model colours and weighs the voucher types; voucher numbers are bold.
void supplierCell(const QModelIndex &index, LedgerLineDelegate::Kind kind, QColor &colour, bool &bold, int &)
{
    // Other kinds of row keep the colour and weight the delegate passed in.
    if (kind != LedgerLineDelegate::Kind::Line)
        return;
    if (index.column() == SupplierLedgerModel::TypeColumn) {
        colour = Palette::tone(index.data(SupplierLedgerModel::ToneRole).value<Tone>());
        bold = index.data(SupplierLedgerModel::BoldRole).toBool();
    } else if (index.column() == SupplierLedgerModel::VoucherColumn) {
        bold = true;
    }
}

} // namespace

StatementPreviewPage::StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                                           std::optional<QJsonObject> statementData, QList<QJsonObject> invoices,
                                           QList<QJsonObject> payments, QWidget *parent)
    : StatementPreviewPage(ctx, std::move(supplierName), std::move(startDate), std::move(endDate),
                           SupplierLedger::process(statementData, invoices, payments), parent)
{
}

// The base is initialised before m_ledger, so supplierLook still reads the full ledger; it is
// moved into the member only afterwards.
StatementPreviewPage::StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                                           SupplierLedger ledger, QWidget *parent)
    : StatementPreview(ctx, supplierLook(ledger), std::move(supplierName), std::move(startDate), std::move(endDate), parent)
    , m_ledger(std::move(ledger))
{
    Footer footer;
    const double outstanding = m_ledger.outstandingBalance;
    footer.outstandingText = SupplierStatementPdf::formatCurrency(outstanding) + QStringLiteral(" UGX");
    // The two flags test opposite signs of different figures: outstanding is owed above zero, the
    // closing balance below it. Exactly zero counts as owed in neither.
    footer.outstandingOwed = outstanding > 0;
    footer.noteText = noteText();
    footer.noteOwed = m_ledger.closingBalance < 0;
    footer.closingText = SupplierStatementPdf::formatCurrencyWithSign(m_ledger.closingBalance) + QStringLiteral(" UGX");
    // Stays null for an empty ledger, which has no lines to draw.
    QAbstractItemDelegate *delegate = nullptr;
    if (form() != Form::Empty) {
        m_model = new SupplierLedgerModel(this);
        m_model->setLedger(m_ledger);
        // Matched by position: four columns, then two roles.
        const LedgerLineDelegate::Columns columns{SupplierLedgerModel::TypeColumn,   SupplierLedgerModel::DebitColumn,
                                                  SupplierLedgerModel::CreditColumn, SupplierLedgerModel::BalanceColumn,
                                                  SupplierLedgerModel::KindRole,     SupplierLedgerModel::RemarksRole};
        delegate = new LedgerLineDelegate(columns, kFontSize, supplierCell);
    }
    build(form(), m_model, delegate, footer);
}

StatementPreviewPage::~StatementPreviewPage() = default;

// Reads m_ledger, so it is usable in the constructor body but not before. Transactions win over
// the balance: none with an opening balance of 250000 gives OpeningBalanceOnly, none with 0 gives
// Empty.
StatementPreviewPage::Form StatementPreviewPage::form() const
{
    if (!m_ledger.transactions.isEmpty())
        return Form::Statement;
    return m_ledger.openingBalance != 0.0 ? Form::OpeningBalanceOnly : Form::Empty;
}

QCoro::Task<QByteArray> StatementPreviewPage::printedStatement() const
{
    // Lives in the coroutine's frame, so it outlasts the suspension while generate() runs.
    const SupplierStatementPdf pdf(m_partyName, DateRange{m_startDate, m_endDate}, m_ledger.openingBalance,
                                   m_ledger.closingBalance, m_ledger.totalPurchases, m_ledger.totalPayments,
                                   m_ledger.transactions, m_ctx.clock, Palette::documentColours());
    QByteArray bytes = co_await pdf.generate();
    co_return bytes;
}

QString StatementPreviewPage::pdfFileName() const
{
    return SupplierLedger::fileName(m_partyName, m_startDate, m_endDate);
}

const QLoggingCategory &StatementPreviewPage::logCategory() const
{
    return lcPurchasing();
}

// Names, dates and data are taken by value so that the coroutine's frame owns them, whatever the
// caller does with its own copies after the first suspension.
QCoro::Task<> openStatementPreview(QWidget *context, AppContext &ctx, QString supplierName, QDateTime startDate,
                                   QDateTime endDate, std::optional<QJsonObject> statementData,
                                   QList<QJsonObject> invoices, QList<QJsonObject> payments,
                                   std::shared_ptr<FileShareSeam> share)
{
    BarrierDialog *dialog = statementPreviewHost(context, QStringLiteral("StatementPreviewHost"));
    auto *page = new StatementPreviewPage(ctx, std::move(supplierName), std::move(startDate), std::move(endDate),
                                          std::move(statementData), std::move(invoices), std::move(payments), dialog->card());
    co_await runStatementPreview(dialog, page, std::move(share));
}
