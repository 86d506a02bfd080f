#include "ui/purchasing/StatementPreviewPage.h"

#include "core/AppContext.h"
#include "core/accounts/StatementLedger.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "core/documents/SupplierStatementPdf.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/print/FileShareSeam.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/style/ShellIcons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <exception>

namespace {

const QColor kRed(Palette::red700);
const QColor kGreen(Palette::green800);
const QColor kOrange(Palette::orange800);
const QColor kBlue(Palette::blue800);
const QColor kPurple(Palette::purple700);
const QColor kOpeningFill(Palette::blue100);
const QColor kTotalsFill(Palette::slate100);
const QColor kClosingFill(Palette::purple50);

using Kind = SupplierLedgerModel::LineKind;

// Paints the ledger lines: coloured line kinds and amounts, remarks under the
// voucher number and the cost centre in small grey type.
class LedgerDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const auto kind = Kind(index.data(SupplierLedgerModel::KindRole).toInt());
        const QColor fill = kind == Kind::Opening ? kOpeningFill
                            : kind == Kind::Totals ? kTotalsFill
                            : kind == Kind::Closing ? kClosingFill
                                                    : QColor(Qt::white);
        p->fillRect(option.rect, fill);
        p->setPen(ShellStyle::kBorder);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

        const int column = index.column();
        const QString text = index.data().toString();
        QColor colour = ShellStyle::kTextDark;
        bool bold = false;
        const int size = 12;
        if (kind == Kind::Opening)
            colour = kBlue;
        else if (kind == Kind::Closing)
            colour = kPurple;
        if (kind != Kind::Row && column == SupplierLedgerModel::TypeColumn)
            bold = true;
        if (column == SupplierLedgerModel::BalanceColumn)
            bold = true;
        if (column == SupplierLedgerModel::DebitColumn) {
            colour = kRed;
            bold = kind == Kind::Totals;
        } else if (column == SupplierLedgerModel::CreditColumn) {
            colour = kGreen;
            bold = kind == Kind::Totals;
        } else if (kind == Kind::Row && column == SupplierLedgerModel::TypeColumn) {
            colour = Palette::tone(index.data(SupplierLedgerModel::ToneRole).value<Tone>());
            bold = index.data(SupplierLedgerModel::BoldRole).toBool();
        } else if (kind == Kind::Row && column == SupplierLedgerModel::VoucherColumn) {
            bold = true;
        }
        const QRect r = option.rect.adjusted(10, 4, -10, -4);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QString remarks = index.data(SupplierLedgerModel::RemarksRole).toString();
        p->setPen(colour);
        p->setFont(ShellStyle::font(size, bold ? QFont::Bold : QFont::Normal));
        if (remarks.isEmpty()) {
            p->drawText(r, int(align), p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        } else {
            const int half = r.height() / 2;
            const QRect top(r.left(), r.top(), r.width(), half);
            const QRect bottom(r.left(), r.top() + half, r.width(), r.height() - half);
            p->drawText(top, int(Qt::AlignLeft | Qt::AlignBottom), p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
            p->setPen(ShellStyle::kTextMid);
            p->setFont(ShellStyle::font(11));
            p->drawText(bottom, int(Qt::AlignLeft | Qt::AlignTop), p->fontMetrics().elidedText(remarks, Qt::ElideRight, r.width()));
        }
        p->restore();
    }
};

QPixmap downloadIcon(int size, const QColor &colour, qreal angle = -1)
{
    QPixmap pm = ShellStyle::iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (angle >= 0) { // a turning arc while busy
        const QRectF box(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
        p.drawArc(box, int(-angle * 16), 270 * 16);
        return pm;
    }
    p.drawLine(QPointF(size / 2.0, size * 0.15), QPointF(size / 2.0, size * 0.65));
    p.drawLine(QPointF(size * 0.3, size * 0.45), QPointF(size / 2.0, size * 0.65));
    p.drawLine(QPointF(size * 0.7, size * 0.45), QPointF(size / 2.0, size * 0.65));
    p.drawLine(QPointF(size * 0.2, size * 0.85), QPointF(size * 0.8, size * 0.85));
    return pm;
}

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &style = {})
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

QString badgeStyle(const QColor &c)
{
    return QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 4px 10px; "
                          "font-weight: 600; }")
        .arg(ShellStyle::rgb(c), ShellStyle::rgba(c, 0.08), ShellStyle::rgba(c, 0.3));
}

QString tintedButtonStyle(const QColor &c)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px 14px; "
                          "font-weight: 600; } QPushButton:disabled { color: %4; }")
        .arg(ShellStyle::rgb(c), ShellStyle::rgba(c, 0.1), ShellStyle::rgba(c, 0.3), ShellStyle::rgb(ShellStyle::kMuted));
}

} // namespace

StatementPreviewPage::StatementPreviewPage(AppContext &ctx, QString supplierName, QDateTime startDate, QDateTime endDate,
                                           std::optional<QJsonObject> statementData, QList<QJsonObject> invoices,
                                           QList<QJsonObject> payments, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_supplierName(std::move(supplierName)), m_startDate(std::move(startDate)),
      m_endDate(std::move(endDate)), m_share(std::make_shared<SaveFileDialogShare>())
{
    setObjectName(QStringLiteral("StatementPreviewPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#StatementPreviewPage { background: white; }"));
    processTransactions(statementData, invoices, payments);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    column->addWidget(form() == Form::Empty ? buildEmpty() : buildStatement(), 1);
    redraw();
}

StatementPreviewPage::~StatementPreviewPage() = default;

void StatementPreviewPage::setShareSeam(std::shared_ptr<FileShareSeam> seam)
{
    if (seam)
        m_share = std::move(seam);
}

StatementPreviewPage::Form StatementPreviewPage::form() const
{
    if (!m_ledger.transactions.isEmpty())
        return Form::Statement;
    return m_ledger.openingBalance != 0.0 ? Form::OpeningBalanceOnly : Form::Empty;
}

void StatementPreviewPage::processTransactions(const std::optional<QJsonObject> &statementData,
                                               const QList<QJsonObject> &invoices, const QList<QJsonObject> &payments)
{
    m_ledger = SupplierLedger::process(statementData, invoices, payments);
}

QWidget *StatementPreviewPage::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new QLabel(header);
    icon->setPixmap(ShellIcons::pixmap(ShellIcons::Glyph::SalesReport, 28, ShellStyle::kAccent));
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(QStringLiteral("Supplier Statement"), header,
                                 QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextDark))));
    auto *partyRow = new QHBoxLayout;
    partyRow->setSpacing(6);
    auto *person = new QLabel(header);
    person->setPixmap(ShellIcons::pixmap(ShellIcons::Glyph::Store, 14, ShellStyle::kTextMid));
    partyRow->addWidget(person);
    QLabel *party = plainLabel(m_supplierName, header, QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    party->setObjectName(QStringLiteral("PreviewSupplierName"));
    partyRow->addWidget(party);
    partyRow->addStretch(1);
    titles->addLayout(partyRow);
    row->addLayout(titles, 1);

    m_downloadButton = new QPushButton(QStringLiteral("Download PDF"), header);
    m_downloadButton->setObjectName(QStringLiteral("DownloadPdfButton"));
    m_downloadButton->setStyleSheet(tintedButtonStyle(kBlue));
    m_downloadButton->setIcon(QIcon(downloadIcon(18, kBlue)));
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadStatement(); });
    row->addWidget(m_downloadButton);
    auto *close = new QPushButton(QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("ClosePreviewButton"));
    close->setStyleSheet(tintedButtonStyle(kRed));
    close->setIcon(ShellIcons::icon(ShellIcons::Glyph::Close, 18, kRed));
    connect(close, &QPushButton::clicked, this, &StatementPreviewPage::closeRequested);
    row->addWidget(close);

    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_downloadButton->setIcon(QIcon(downloadIcon(18, ShellStyle::kMuted, v.toDouble())));
    });
    return header;
}

QWidget *StatementPreviewPage::buildEmpty()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("PreviewEmpty"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(ShellIcons::pixmap(ShellIcons::Glyph::SalesReport, 56, ShellStyle::kMuted));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    QLabel *title = plainLabel(QStringLiteral("No transactions found"), box,
                               QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(ShellStyle::rgb(ShellStyle::kTitleGrey)));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    QLabel *range = plainLabel(StatementLedger::formatLongDate(m_startDate.date()) + QStringLiteral(" - ") +
                                   StatementLedger::formatLongDate(m_endDate.date()),
                               box, QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    range->setObjectName(QStringLiteral("PreviewEmptyRange"));
    range->setAlignment(Qt::AlignCenter);
    col->addWidget(range);
    col->addStretch(1);
    return box;
}

QWidget *StatementPreviewPage::buildStatement()
{
    auto *box = new QWidget(this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto *periodRow = new QHBoxLayout;
    periodRow->addStretch(1);
    auto *calendar = new QLabel(box);
    calendar->setPixmap(ShellStyle::calendarIcon(16, ShellStyle::kTextMid));
    periodRow->addWidget(calendar);
    QLabel *period = plainLabel(StatementLedger::formatLongDate(m_startDate.date()) + QStringLiteral(" - ") +
                                    StatementLedger::formatLongDate(m_endDate.date()),
                                box, QStringLiteral("color: %1; font-weight: 600;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    period->setObjectName(QStringLiteral("PreviewPeriod"));
    periodRow->addWidget(period);
    col->addLayout(periodRow);

    m_model = new SupplierLedgerModel(this);
    m_model->setLedger(m_ledger);
    m_table = new QTableView(box);
    m_table->setObjectName(QStringLiteral("PreviewLedgerTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new LedgerDelegate(m_table));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {100, 180, 280, 150, 150, 150};
    for (int c = 0; c < SupplierLedgerModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // The description takes whatever width the dialog has beyond the figures.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_table->setStyleSheet(QStringLiteral("QTableView { border: 1px solid %1; border-radius: 8px; background: white; }"
                                          "QHeaderView::section { background: %2; color: %3; font-weight: 700; padding: 8px 10px;"
                                          " border: none; border-bottom: 1px solid %1; }")
                               .arg(ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgb(ShellStyle::kPanel),
                                    ShellStyle::rgb(ShellStyle::kTitleGrey)));
    col->addWidget(m_table, 1);
    col->addWidget(buildFooter());
    return box;
}

QWidget *StatementPreviewPage::buildFooter()
{
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("PreviewFooter"));
    footer->setStyleSheet(QStringLiteral("#PreviewFooter { background: %1; border: 1px solid %2; border-radius: 8px; }")
                              .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder)));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 12, 16, 12);
    const QString labelStyle = QStringLiteral("color: %1; font-size: 12px;").arg(ShellStyle::rgb(ShellStyle::kTextMid));

    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(plainLabel(QStringLiteral("Outstanding Amount"), footer, labelStyle));
    const double outstanding = m_ledger.outstandingBalance;
    QLabel *badge = plainLabel(StatementLedger::formatAmount(outstanding) + QStringLiteral(" UGX"),
                               footer, badgeStyle(outstanding > 0 ? kRed : kGreen));
    badge->setObjectName(QStringLiteral("OutstandingBadge"));
    left->addWidget(badge, 0, Qt::AlignLeft);
    const QString note = noteText();
    if (!note.isEmpty()) {
        QLabel *noteLabel = plainLabel(note, footer, badgeStyle(m_ledger.closingBalance < 0 ? kRed : kOrange));
        noteLabel->setObjectName(QStringLiteral("SupplierNote"));
        left->addWidget(noteLabel, 0, Qt::AlignLeft);
    }
    row->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    QLabel *closingLabel = plainLabel(QStringLiteral("Closing Balance"), footer, labelStyle);
    closingLabel->setAlignment(Qt::AlignRight);
    right->addWidget(closingLabel);
    QLabel *closing = plainLabel(StatementLedger::signedBalance(m_ledger.closingBalance) + QStringLiteral(" UGX"), footer,
                                 QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ShellStyle::rgb(kPurple)));
    closing->setObjectName(QStringLiteral("ClosingBalance"));
    closing->setAlignment(Qt::AlignRight);
    right->addWidget(closing);
    QLabel *date = plainLabel(QStringLiteral("Statement Date: ") + StatementLedger::formatLongDate(m_ctx.clock->now().date()),
                              footer, labelStyle);
    date->setObjectName(QStringLiteral("StatementDate"));
    date->setAlignment(Qt::AlignRight);
    right->addWidget(date);
    row->addLayout(right);
    return footer;
}

void StatementPreviewPage::redraw()
{
    m_downloadButton->setEnabled(!m_isDownloading);
    if (m_isDownloading) {
        m_spinner->start();
    } else {
        m_spinner->stop();
        m_downloadButton->setIcon(QIcon(downloadIcon(18, kBlue)));
    }
}

QCoro::Task<> StatementPreviewPage::downloadStatement()
{
    if (m_ledger.isEmpty() || m_isDownloading)
        co_return;
    QPointer<StatementPreviewPage> self(this);
    Notifier *notifier = m_ctx.notifier;
    m_isDownloading = true;
    redraw();

    QString error;
    try {
        const SupplierStatementPdf pdf(m_supplierName, DateRange{m_startDate, m_endDate}, m_ledger.openingBalance,
                                       m_ledger.closingBalance, m_ledger.totalPurchases, m_ledger.totalPayments,
                                       m_ledger.transactions, *m_ctx.clock, Palette::documentColours());
        QByteArray bytes = co_await pdf.generate();
        QString fileName = SupplierLedger::fileName(m_supplierName, m_startDate, m_endDate);
        // The save goes on even when the page closes meanwhile.
        std::shared_ptr<FileShareSeam> share = m_share;
        QPointer<QWidget> parent(self ? window() : nullptr);
        const bool saved = co_await share->share(std::move(bytes), std::move(fileName), parent);
        // A cancelled save is no success.
        if (saved && self && notifier) {
            Notifier::Options ok;
            ok.isError = false;
            notifier->show(QStringLiteral("PDF generated successfully!"), ok);
        }
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (!error.isEmpty()) {
        qCWarning(lcPurchasing).noquote() << LogSym::Error << "PDF Generation Error:" << error;
        if (self && notifier)
            notifier->show(QStringLiteral("Error generating PDF: ") + error, Notifier::Options{});
    }
    if (!self)
        co_return;
    m_isDownloading = false;
    redraw();
}

QCoro::Task<> openStatementPreview(QWidget *context, AppContext &ctx, QString supplierName, QDateTime startDate,
                                   QDateTime endDate, std::optional<QJsonObject> statementData,
                                   QList<QJsonObject> invoices, QList<QJsonObject> payments,
                                   std::shared_ptr<FileShareSeam> share)
{
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(QStringLiteral("StatementPreviewHost"));
    QWidget *host = context ? context->window() : nullptr;
    QSize area = host ? host->size() : QSize(1200, 800);
    if (!host && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry().size();
    const int width = std::max(480, area.width() * 9 / 10);
    dialog->setCardWidth(width);
    dialog->card()->setFixedSize(width, std::max(400, area.height() * 85 / 100));
    auto *page = new StatementPreviewPage(ctx, std::move(supplierName), std::move(startDate), std::move(endDate),
                                          std::move(statementData), std::move(invoices), std::move(payments), dialog->card());
    page->setShareSeam(std::move(share));
    dialog->body()->addWidget(page);
    QObject::connect(page, &StatementPreviewPage::closeRequested, dialog, &QDialog::reject);
    QPointer<BarrierDialog> guard(dialog);
    dialog->open();
    const int result = co_await awaitDialog(dialog);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}
