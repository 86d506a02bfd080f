#pragma once

#include "core/accounts/StatementLedger.h"

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class FileShareSeam;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVariantAnimation;
class StatementLedgerModel;

// A ledger-style preview of one customer's statement for a period: opening
// balance, one line per voucher with its running balance, totals, closing
// balance and a note on what the customer owes; "Download PDF" builds the
// printed statement and hands it to the user. It calls no server.
class CustomerStatementPreviewPage : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Statement, OpeningBalanceOnly, Empty };

    CustomerStatementPreviewPage(AppContext &ctx, QString partyName, QDateTime startDate, QDateTime endDate,
                                 std::optional<QJsonObject> statementMessage, QWidget *parent = nullptr);
    ~CustomerStatementPreviewPage() override;

    // Where "Download PDF" sends the file (a save dialog when not set).
    void setShareSeam(std::shared_ptr<FileShareSeam> seam);

    const StatementLedger &ledger() const { return m_ledger; }
    Form form() const;
    bool isDownloading() const { return m_isDownloading; }
    StatementLedgerModel *model() const { return m_model; }
    QString noteText() const;

    QCoro::Task<> downloadStatement();

Q_SIGNALS:
    void closeRequested();

private:
    void processTransactions();
    QWidget *buildHeader();
    QWidget *buildEmpty();
    QWidget *buildStatement();
    QWidget *buildFooter();
    void redraw();

    AppContext &m_ctx;
    const QString m_partyName;
    const QDateTime m_startDate;
    const QDateTime m_endDate;
    const std::optional<QJsonObject> m_statementMessage;
    std::shared_ptr<FileShareSeam> m_share;
    StatementLedger m_ledger;
    bool m_isDownloading = false;

    StatementLedgerModel *m_model = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    QTableView *m_table = nullptr;
};

// Opens the preview over the window of `context` and completes when it closes.
QCoro::Task<> openCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                           QDateTime endDate, std::optional<QJsonObject> statementMessage,
                                           std::shared_ptr<FileShareSeam> share = nullptr);
// The same, returning at once.
void showCustomerStatementPreview(QWidget *context, AppContext &ctx, QString partyName, QDateTime startDate,
                                  QDateTime endDate, std::optional<QJsonObject> statementMessage);
