#pragma once

#include "core/accounts/StatementLedger.h"
#include "ui/print/StatementPreview.h"

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class FileShareSeam;
class StatementLedgerModel;

// A ledger-style preview of one customer's statement for a period: opening
// balance, one line per voucher with its running balance, totals, closing
// balance and a note on what the customer owes; "Download PDF" builds the
// printed statement and hands it to the user. It calls no server.
class CustomerStatementPreviewPage : public StatementPreview
{
    Q_OBJECT
public:
    CustomerStatementPreviewPage(AppContext &ctx, QString partyName, QDateTime startDate, QDateTime endDate,
                                 std::optional<QJsonObject> statementMessage, QWidget *parent = nullptr);
    ~CustomerStatementPreviewPage() override;

    const StatementLedger &ledger() const { return m_ledger; }
    Form form() const;
    StatementLedgerModel *model() const { return m_model; }
    QString noteText() const;

protected:
    bool hasNothingToPrint() const override { return m_ledger.isEmpty(); }
    QCoro::Task<QByteArray> printedStatement() const override;
    QString pdfFileName() const override;
    const QLoggingCategory &logCategory() const override;

private:
    StatementLedger m_ledger;
    StatementLedgerModel *m_model = nullptr;
};

// Opens the preview over the window of `context` and completes when it closes.
QCoro::Task<> openCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                           QDateTime endDate, std::optional<QJsonObject> statementMessage,
                                           std::shared_ptr<FileShareSeam> share = nullptr);
// The same, returning at once.
void showCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                  QDateTime endDate, std::optional<QJsonObject> statementMessage);
