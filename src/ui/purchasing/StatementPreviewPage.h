#pragma once

#include "core/purchasing/SupplierLedger.h"
#include "ui/print/StatementPreview.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class FileShareSeam;
class SupplierLedgerModel;

// A supplier's statement for a period as a ledger: opening balance, one line
// per purchase invoice and payment in date order with its running balance,
// totals, closing balance, the amount owed to the supplier and a note on who
// owes whom; "Download PDF" builds the printed statement and hands it to the
// user. It calls no server and its rows never change while it is open.
class StatementPreviewPage : public StatementPreview
{
    Q_OBJECT
public:
    StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                         std::optional<QJsonObject> statementData, QList<QJsonObject> invoices,
                         QList<QJsonObject> payments, QWidget *parent = nullptr);
    ~StatementPreviewPage() override;

    const SupplierLedger &ledger() const { return m_ledger; }
    Form form() const;
    SupplierLedgerModel *model() const { return m_model; }
    QString noteText() const { return SupplierLedger::supplierNote(m_ledger.closingBalance); }

protected:
    bool hasNothingToPrint() const override { return m_ledger.isEmpty(); }
    QCoro::Task<QByteArray> printedStatement() const override;
    QString pdfFileName() const override;
    const QLoggingCategory &logCategory() const override;

private:
    StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                         SupplierLedger ledger, QWidget *parent);

    SupplierLedger m_ledger;
    SupplierLedgerModel *m_model = nullptr;
};

// Opens the preview over the window of `context` (a tap outside closes it) and
// completes when it closes.
QCoro::Task<> openStatementPreview(QWidget *context, AppContext &ctx, QString supplierName, QDateTime startDate,
                                   QDateTime endDate, std::optional<QJsonObject> statementData,
                                   QList<QJsonObject> invoices, QList<QJsonObject> payments,
                                   std::shared_ptr<FileShareSeam> share = nullptr);
