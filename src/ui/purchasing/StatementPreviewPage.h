#pragma once

#include "core/purchasing/SupplierLedger.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class FileShareSeam;
class QPushButton;
class QTableView;
class QVariantAnimation;
class SupplierLedgerModel;

// A supplier's statement for a period as a ledger: opening balance, one line
// per purchase invoice and payment in date order with its running balance,
// totals, closing balance, the amount owed to the supplier and a note on who
// owes whom; "Download PDF" builds the printed statement and hands it to the
// user. It calls no server and its rows never change while it is open.
class StatementPreviewPage : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Statement, OpeningBalanceOnly, Empty };

    StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                         std::optional<QJsonObject> statementData, QList<QJsonObject> invoices,
                         QList<QJsonObject> payments, QWidget *parent = nullptr);
    ~StatementPreviewPage() override;

    // Where "Download PDF" sends the file (a save dialog when not set).
    void setShareSeam(std::shared_ptr<FileShareSeam> seam);

    const SupplierLedger &ledger() const { return m_ledger; }
    Form form() const;
    bool isDownloading() const { return m_isDownloading; }
    SupplierLedgerModel *model() const { return m_model; }
    QString noteText() const { return SupplierLedger::supplierNote(m_ledger.closingBalance); }

    QCoro::Task<> downloadStatement();

Q_SIGNALS:
    void closeRequested();

private:
    void processTransactions(const std::optional<QJsonObject> &statementData, const QList<QJsonObject> &invoices,
                             const QList<QJsonObject> &payments);
    QWidget *buildHeader();
    QWidget *buildEmpty();
    QWidget *buildStatement();
    QWidget *buildFooter();
    void redraw();

    AppContext &m_ctx;
    const QString m_supplierName;
    const QDateTime m_startDate;
    const QDateTime m_endDate;
    std::shared_ptr<FileShareSeam> m_share;
    SupplierLedger m_ledger;
    bool m_isDownloading = false;

    SupplierLedgerModel *m_model = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    QTableView *m_table = nullptr;
};

// Opens the preview over the window of `context` (a tap outside closes it) and
// completes when it closes.
QCoro::Task<> openStatementPreview(QWidget *context, AppContext &ctx, QString supplierName, QDateTime startDate,
                                   QDateTime endDate, std::optional<QJsonObject> statementData,
                                   QList<QJsonObject> invoices, QList<QJsonObject> payments,
                                   std::shared_ptr<FileShareSeam> share = nullptr);
