#pragma once

#include "ui/style/Icons.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcorotask.h>

struct AppContext;
class BarrierDialog;
class FileShareSeam;
class QAbstractItemModel;
class QLoggingCategory;
class QPushButton;
class QTableView;
class QVariantAnimation;

// Paints a statement ledger: opening, totals and closing lines tinted, debits
// red and credits green, the balance bold, remarks under the voucher number.
// `cellStyle` adjusts the other cells of the model's own columns.
class LedgerLineDelegate final : public QStyledItemDelegate
{
public:
    // The line kinds in the order both ledger models number them.
    enum class Kind { Opening, Line, Totals, Closing };
    struct Columns
    {
        int type;
        int debit;
        int credit;
        int balance;
        int kindRole;
        int remarksRole;
    };
    using CellStyle = std::function<void(const QModelIndex &index, Kind kind, QColor &colour, bool &bold, int &size)>;

    LedgerLineDelegate(Columns columns, int fontSize, CellStyle cellStyle, QObject *parent = nullptr);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Columns m_columns;
    int m_fontSize;
    CellStyle m_cellStyle;
};

// A party's statement for a period as a ledger: a title with the party's
// name, "Download PDF" and "Close"; then the ledger table with its period and
// a footer (outstanding amount, note, closing balance, statement date), or
// "No transactions found" for the period. A party's page supplies the ledger,
// the texts and the printed document.
class StatementPreview : public QWidget
{
    Q_OBJECT
public:
    enum class Form { Statement, OpeningBalanceOnly, Empty };

    // What tells one party's preview from another's.
    struct Look
    {
        QString objectName;
        QString title;            // "Customer Statement"
        Icons::Glyph partyGlyph;
        QString partyObjectName;  // of the party's name label
        QString noteObjectName;   // of the note badge
        int rowHeight = 40;
        QList<int> columnWidths;
        int stretchColumn = -1;   // widens to take the width beyond the others (-1: none)
    };
    // The figures the footer shows.
    struct Footer
    {
        QString outstandingText;
        bool outstandingOwed = false; // red, else green
        QString noteText;             // "" for none
        bool noteOwed = false;        // red, else orange
        QString closingText;
    };

    // Each column as wide as the widest text the model shows in it (its title
    // and its remarks line included, cells in bold of `fontSize`), and never
    // narrower than `widths`: a long voucher type or a large balance written
    // to the cent reads whole, the table scrolling sideways when narrow.
    static QList<int> fittedWidths(const QAbstractItemModel &model, QList<int> widths, int fontSize, int remarksRole);

    StatementPreview(AppContext &ctx, Look look, QString partyName, QDateTime startDate, QDateTime endDate,
                     QWidget *parent = nullptr);
    ~StatementPreview() override;

    // Where "Download PDF" sends the file (a save dialog when not set).
    void setShareSeam(std::shared_ptr<FileShareSeam> seam);
    bool isDownloading() const { return m_isDownloading; }

    QCoro::Task<> downloadStatement();

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Lays the page out; a party's page calls it once its ledger is known.
    // The table takes `model` and `delegate`.
    void build(Form form, QAbstractItemModel *model, QAbstractItemDelegate *delegate, const Footer &footer);

    // The printed statement, its file name and where its failures are logged.
    virtual bool hasNothingToPrint() const = 0;
    virtual QCoro::Task<QByteArray> printedStatement() const = 0;
    virtual QString pdfFileName() const = 0;
    virtual const QLoggingCategory &logCategory() const = 0;

    AppContext &m_ctx;
    const QString m_partyName;
    const QDateTime m_startDate;
    const QDateTime m_endDate;

private:
    QWidget *buildHeader();
    QWidget *buildEmpty();
    QWidget *buildStatement(QAbstractItemModel *model, QAbstractItemDelegate *delegate, const Footer &footer);
    QWidget *buildFooter(const Footer &footer);
    QString periodText() const;
    void redraw();
    void fitStretchColumn();

    const Look m_look;
    std::shared_ptr<FileShareSeam> m_share;
    bool m_isDownloading = false;
    QPushButton *m_downloadButton = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    QTableView *m_table = nullptr;
};

// The dialog a statement preview opens in: 90 % of the width and 85 % of the
// height of the window of `context`, closed by a tap outside.
BarrierDialog *statementPreviewHost(QWidget *context, const QString &objectName);
// Shows `page` (built on the host's card) in its host and completes when it closes.
QCoro::Task<> runStatementPreview(BarrierDialog *host, StatementPreview *page, std::shared_ptr<FileShareSeam> share);
