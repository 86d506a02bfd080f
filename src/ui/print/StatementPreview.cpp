/*
 * Builds the page that shows a party's statement, downloads it as a PDF and runs it in a dialog.
 * The constructor lays out the header alone; a derived page then calls build() once, which puts
 * the empty notice or the table with its footer beneath it. A download gets the file name and the
 * PDF bytes from the derived page's virtual methods and passes them to the share seam.
 * m_isDownloading both blocks a second download and decides what redraw() shows on the button. The
 * functions for the host size a dialog from the context's window, put the page in it and wait for
 * it to finish.
 */
#include "ui/print/StatementPreview.h"

#include "core/AppContext.h"
#include "core/accounts/StatementLedger.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/print/FileShareSeam.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/DialogAwait.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <exception>

namespace {

// The first five colour text, badges and buttons by meaning: red for debits and owed amounts,
// green for credits and amounts not owed. The three fills tint whole rows by line kind.
const QColor kRed(Palette::red700);
const QColor kGreen(Palette::green800);
const QColor kOrange(Palette::orange800);
const QColor kBlue(Palette::blue800);
const QColor kPurple(Palette::purple700);
const QColor kOpeningFill(Palette::blue100);
const QColor kTotalsFill(Palette::slate100);
const QColor kClosingFill(Palette::purple50);

// A negative angle, the default, gives the still glyph. From 0 up it is the start of the arc in
// degrees, so 0 is already a frame of the spinner.
QPixmap downloadIcon(int size, const QColor &colour, qreal angle = -1)
{
    if (angle < 0)
        return Icons::pixmap(Icons::Glyph::Download, size, colour);
    // A turning arc while busy.
    QPixmap pm = ShellStyle::iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen grows with the icon: at size 18 it is 2 px wide, and the box runs from 2.7 to 15.3,
    // so the round caps stay inside the canvas.
    p.setPen(QPen(colour, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF box(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. The minus sign
    // makes a growing angle turn the arc clockwise: 90 gives -1440, a start at six o'clock. The
    // span stays at three quarters of a circle.
    p.drawArc(box, int(-angle * 16), 270 * 16);
    return pm;
}

// Plain text is forced because QLabel otherwise detects rich text by itself, and a party name
// holding something like "<b>" would be rendered instead of shown as typed.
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

// The disabled rule gives the text the same muted colour as the turning arc, so button and spinner
// match while redraw() keeps the button disabled.
QString tintedButtonStyle(const QColor &c)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px 14px; "
                          "font-weight: 600; } QPushButton:disabled { color: %4; }")
        .arg(ShellStyle::rgb(c), ShellStyle::rgba(c, 0.1), ShellStyle::rgba(c, 0.3), ShellStyle::rgb(ShellStyle::kMuted));
}

} // namespace

// ------------------------------------------------------------ LedgerLineDelegate

LedgerLineDelegate::LedgerLineDelegate(Columns columns, int fontSize, CellStyle cellStyle, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_columns(columns)
    , m_fontSize(fontSize)
    , m_cellStyle(std::move(cellStyle))
{
}

// Draws the cell whole and never calls the base class, so nothing the style would add, such as a
// selection or focus mark, appears. Colour and weight are settled first by line kind, then by
// column, then by the page's own cellStyle.
void LedgerLineDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view uses one painter for many cells; without save and restore the pen and font set here
    // would leak into the next one.
    p->save();
    // The role's number is cast straight to Kind, so it has to follow the enum's order. A model
    // that returns nothing for the role gives 0, which reads as Opening.
    const auto kind = Kind(index.data(m_columns.kindRole).toInt());
    const QColor fill = kind == Kind::Opening ? kOpeningFill
                        : kind == Kind::Totals ? kTotalsFill
                        : kind == Kind::Closing ? kClosingFill
                                                : QColor(Palette::white);
    p->fillRect(option.rect, fill);
    p->setPen(ShellStyle::kBorder);
    // The table's grid is switched off, so this line is what separates the rows. It has to come
    // after the fill, which would cover it.
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());

    const int column = index.column();
    const QString text = index.data().toString();
    QColor colour = ShellStyle::kTextDark;
    bool bold = false;
    int size = m_fontSize;
    if (kind == Kind::Opening)
        colour = kBlue;
    else if (kind == Kind::Closing)
        colour = kPurple;
    // On opening, totals and closing lines the type column holds the line's caption, so it is set
    // in bold there but left plain on ordinary lines.
    if (kind != Kind::Line && column == m_columns.type)
        bold = true;
    if (column == m_columns.balance)
        bold = true;
    // The column wins over the line kind here: a debit on the closing line is red, not purple.
    // Weight is assigned afresh too, so of these amounts just the totals are bold.
    if (column == m_columns.debit) {
        colour = kRed;
        bold = kind == Kind::Totals;
    } else if (column == m_columns.credit) {
        colour = kGreen;
        bold = kind == Kind::Totals;
    } else if (m_cellStyle) {
        // Reached for the columns other than debit and credit, type and balance included. The
        // callback gets the values worked out so far by reference and can override them, the font
        // size too.
        m_cellStyle(index, kind, colour, bold, size);
    }
    // The 10 px inset on each side is counted again in fittedWidths(); change both together or
    // fitted texts will be cut.
    const QRect r = option.rect.adjusted(10, 4, -10, -4);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QString remarks = index.data(m_columns.remarksRole).toString();
    p->setPen(colour);
    // The font has to be set before fontMetrics() is read below, or the text would be shortened
    // for the wrong font.
    p->setFont(ShellStyle::font(size, bold ? QFont::Bold : QFont::Normal));
    if (remarks.isEmpty()) {
        p->drawText(r, int(align), p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
    } else {
        // Two lines share the cell: a 40 px row leaves 32 px after the inset, 16 for each. With an
        // odd height the lower half takes the spare pixel. The text sits at the bottom of its half
        // and the remarks at the top of theirs, so they meet in the middle; the model's alignment
        // is not used.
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

// -------------------------------------------------------------- StatementPreview

StatementPreview::StatementPreview(AppContext &ctx, Look look, QString partyName, QDateTime startDate, QDateTime endDate,
                                   QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_partyName(std::move(partyName))
    , m_startDate(std::move(startDate))
    , m_endDate(std::move(endDate))
    , m_look(std::move(look))
    , m_share(std::make_shared<SaveFileDialogShare>())
{
    setObjectName(m_look.objectName);
    // A subclass of QWidget paints no style sheet background of its own unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The rule names this widget alone, so the white background is not imposed on the child
    // widgets.
    setStyleSheet(Palette::sheet(QStringLiteral("#%1 { background: @white; }").arg(m_look.objectName)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(buildHeader());
}

StatementPreview::~StatementPreview() = default;

// Null is ignored and the save dialog made in the constructor stays, so m_share always points to a
// seam.
void StatementPreview::setShareSeam(std::shared_ptr<FileShareSeam> seam)
{
    if (seam)
        m_share = std::move(seam);
}

// Call it once: a second call would add another body below the first. For Form::Empty the model,
// delegate and footer are not touched and may be null; the two other forms share one layout and
// need both pointers. It is separate from the constructor because the derived page has its ledger
// only later.
void StatementPreview::build(Form form, QAbstractItemModel *model, QAbstractItemDelegate *delegate, const Footer &footer)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addWidget(form == Form::Empty ? buildEmpty() : buildStatement(model, delegate, footer), 1);
    redraw();
}

QString StatementPreview::periodText() const
{
    return StatementLedger::formatLongDate(m_startDate.date()) + QStringLiteral(" - ") +
           StatementLedger::formatLongDate(m_endDate.date());
}

// Creates the button and the spinner that redraw() uses without a null check, so it has to run
// before the first redraw().
QWidget *StatementPreview::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *icon = new QLabel(header);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Chart, 28, ShellStyle::kAccent));
    row->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(m_look.title, header,
                                 QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextDark))));
    auto *partyRow = new QHBoxLayout;
    partyRow->setSpacing(6);
    auto *partyIcon = new QLabel(header);
    partyIcon->setPixmap(Icons::pixmap(m_look.partyGlyph, 14, ShellStyle::kTextMid));
    partyRow->addWidget(partyIcon);
    QLabel *party = plainLabel(m_partyName, header, QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    party->setObjectName(m_look.partyObjectName);
    partyRow->addWidget(party);
    partyRow->addStretch(1);
    titles->addLayout(partyRow);
    row->addLayout(titles, 1);

    m_downloadButton = new QPushButton(QStringLiteral("Download PDF"), header);
    m_downloadButton->setObjectName(QStringLiteral("DownloadPdfButton"));
    m_downloadButton->setStyleSheet(tintedButtonStyle(kBlue));
    m_downloadButton->setIcon(QIcon(downloadIcon(18, kBlue)));
    // The returned task is dropped and the coroutine runs on unattended. That is why
    // downloadStatement() catches its own exceptions and watches for the page being deleted.
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadStatement(); });
    row->addWidget(m_downloadButton);
    auto *close = new QPushButton(QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("ClosePreviewButton"));
    close->setStyleSheet(tintedButtonStyle(kRed));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 18, kRed));
    connect(close, &QPushButton::clicked, this, &StatementPreview::closeRequested);
    row->addWidget(close);

    // One turn takes 0.9 s and repeats until stop() is called. 0 and 360 draw the same arc, so the
    // loop has no visible jump.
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

QWidget *StatementPreview::buildEmpty()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("PreviewEmpty"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Chart, 56, ShellStyle::kMuted));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    QLabel *title = plainLabel(QStringLiteral("No transactions found"), box,
                               QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(ShellStyle::rgb(ShellStyle::kTitleGrey)));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    QLabel *range = plainLabel(periodText(), box, QStringLiteral("color: %1;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    range->setObjectName(QStringLiteral("PreviewEmptyRange"));
    range->setAlignment(Qt::AlignCenter);
    col->addWidget(range);
    col->addStretch(1);
    return box;
}

QWidget *StatementPreview::buildStatement(QAbstractItemModel *model, QAbstractItemDelegate *delegate, const Footer &footer)
{
    auto *box = new QWidget(this);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto *periodRow = new QHBoxLayout;
    periodRow->addStretch(1);
    auto *calendar = new QLabel(box);
    calendar->setPixmap(Icons::pixmap(Icons::Glyph::Calendar, 16, ShellStyle::kTextMid));
    periodRow->addWidget(calendar);
    QLabel *period = plainLabel(periodText(), box,
                                QStringLiteral("color: %1; font-weight: 600;").arg(ShellStyle::rgb(ShellStyle::kTextMid)));
    period->setObjectName(QStringLiteral("PreviewPeriod"));
    periodRow->addWidget(period);
    col->addLayout(periodRow);

    m_table = new QTableView(box);
    m_table->setObjectName(QStringLiteral("PreviewLedgerTable"));
    m_table->setModel(model);
    // A view takes ownership of neither its model nor its delegate. The delegate is therefore
    // parented to the table and dies with it; the model stays with whoever owns it and must live
    // as long as the table uses it.
    delegate->setParent(m_table);
    m_table->setItemDelegate(delegate);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are never measured, so this height must have room for both lines wherever a cell
    // carries remarks.
    m_table->verticalHeader()->setDefaultSectionSize(m_look.rowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Widths can be set only once the model is in place, since before that the header has no
    // sections to resize.
    for (int c = 0; c < m_look.columnWidths.size(); ++c)
        m_table->setColumnWidth(c, m_look.columnWidths.at(c));
    // The viewport is watched rather than the table because its width already leaves out the frame
    // and a vertical scroll bar. The first fit comes with the viewport's first resize, so none is
    // made here.
    if (m_look.stretchColumn >= 0)
        m_table->viewport()->installEventFilter(this);
    m_table->setStyleSheet(QStringLiteral("QTableView { border: 1px solid %1; border-radius: 8px; background: %4; }"
                                          "QHeaderView::section { background: %2; color: %3; font-weight: 700; padding: 8px 10px;"
                                          " border: none; border-bottom: 1px solid %1; }")
                               .arg(ShellStyle::rgb(ShellStyle::kBorder), ShellStyle::rgb(ShellStyle::kPanel),
                                    ShellStyle::rgb(ShellStyle::kTitleGrey), ShellStyle::rgb(QColor(Palette::white))));
    col->addWidget(m_table, 1);
    col->addWidget(buildFooter(footer));
    return box;
}

// Only reacts to the event and passes it on, so the table still handles the resize itself. By the
// time it arrives the viewport has its new width.
bool StatementPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitStretchColumn();
    return QWidget::eventFilter(watched, event);
}

void StatementPreview::fitStretchColumn()
{
    // The widening column takes what the table has beyond the others, never
    // less than its own width: a narrow window scrolls the table sideways
    // rather than squeezing its text away.
    const int column = m_look.stretchColumn;
    int others = 0;
    for (int c = 0; c < m_look.columnWidths.size(); ++c)
        if (c != column)
            others += m_look.columnWidths.at(c);
    // With widths 100, 200 and 80 and the second one stretching, the others take 180: a 500 px
    // viewport gives it 320, while a 300 px one would leave 120, so it keeps 200 and the table
    // scrolls.
    const int width = std::max(m_look.columnWidths.value(column), m_table->viewport()->width() - others);
    if (m_table->columnWidth(column) != width)
        m_table->setColumnWidth(column, width);
}

QWidget *StatementPreview::buildFooter(const Footer &footer)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("PreviewFooter"));
    // The rule goes by object name because QLabel is itself a QFrame: a rule for the type would
    // draw this border around each label too.
    frame->setStyleSheet(QStringLiteral("#PreviewFooter { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(ShellStyle::rgb(ShellStyle::kPanel), ShellStyle::rgb(ShellStyle::kBorder)));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 12, 16, 12);
    const QString labelStyle = QStringLiteral("color: %1; font-size: 12px;").arg(ShellStyle::rgb(ShellStyle::kTextMid));

    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(plainLabel(QStringLiteral("Outstanding Amount"), frame, labelStyle));
    QLabel *badge = plainLabel(footer.outstandingText, frame, badgeStyle(footer.outstandingOwed ? kRed : kGreen));
    badge->setObjectName(QStringLiteral("OutstandingBadge"));
    // Left alignment keeps the badge as wide as its text; without it the layout would stretch the
    // tinted box across the column.
    left->addWidget(badge, 0, Qt::AlignLeft);
    if (!footer.noteText.isEmpty()) {
        QLabel *noteLabel = plainLabel(footer.noteText, frame, badgeStyle(footer.noteOwed ? kRed : kOrange));
        noteLabel->setObjectName(m_look.noteObjectName);
        left->addWidget(noteLabel, 0, Qt::AlignLeft);
    }
    row->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    QLabel *closingLabel = plainLabel(QStringLiteral("Closing Balance"), frame, labelStyle);
    closingLabel->setAlignment(Qt::AlignRight);
    right->addWidget(closingLabel);
    QLabel *closing = plainLabel(footer.closingText, frame,
                                 QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ShellStyle::rgb(kPurple)));
    closing->setObjectName(QStringLiteral("ClosingBalance"));
    closing->setAlignment(Qt::AlignRight);
    right->addWidget(closing);
    // Today by the application's clock, not the end of the period. It is read once, when the page
    // is built.
    QLabel *date = plainLabel(QStringLiteral("Statement Date: ") + StatementLedger::formatLongDate(m_ctx.clock.now().date()),
                              frame, labelStyle);
    date->setObjectName(QStringLiteral("StatementDate"));
    date->setAlignment(Qt::AlignRight);
    right->addWidget(date);
    row->addLayout(right);
    return frame;
}

// Brings the button in line with m_isDownloading, so it is called after each change of that flag.
// The arc's last frame would stay after stop(), hence the still icon is put back.
void StatementPreview::redraw()
{
    m_downloadButton->setEnabled(!m_isDownloading);
    if (m_isDownloading) {
        m_spinner->start();
    } else {
        m_spinner->stop();
        m_downloadButton->setIcon(QIcon(downloadIcon(18, kBlue)));
    }
}

QCoro::Task<> StatementPreview::downloadStatement()
{
    // Leaves before anything changes, so a refused call neither shows a message nor disturbs the
    // download already running.
    if (hasNothingToPrint() || m_isDownloading)
        co_return;
    // The page may be deleted during an await, so what is needed afterwards is taken now, and
    // `self` tells whether the page still exists. The category is used even without the page, so
    // logCategory() has to return one that outlives it.
    QPointer<StatementPreview> self(this);
    Notifier *notifier = &m_ctx.notifier;
    const QLoggingCategory &category = logCategory();
    m_isDownloading = true;
    redraw();

    QString error;
    try {
        // Asked for before the first await, while the page is certain to exist.
        QString fileName = pdfFileName();
        QByteArray bytes = co_await printedStatement();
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
        // The failure is logged even if the page has gone, but shown to the user only while it is
        // open.
        qCWarning(category).noquote() << LogSym::Error << "PDF Generation Error:" << error;
        if (self && notifier)
            notifier->show(QStringLiteral("Error generating PDF: ") + error, Notifier::Options{});
    }
    if (!self)
        co_return;
    // Success, a cancelled save and a failure all end here, so the button is usable again after
    // each of them.
    m_isDownloading = false;
    redraw();
}

// A 1600 x 1000 window gives a card of 1440 x 850. Without a context the primary screen's free
// area is used, and without a screen 1200 x 800, which gives 1080 x 680. The card is never below
// 480 x 400, even if the window is smaller, and its size is set once.
BarrierDialog *statementPreviewHost(QWidget *context, const QString &objectName)
{
    auto *dialog = new BarrierDialog(context, true);
    dialog->setObjectName(objectName);
    QWidget *host = context ? context->window() : nullptr;
    QSize area = host ? LayerArea::of(host).size() : QSize(1200, 800);
    if (!host && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry().size();
    const int width = std::max(480, area.width() * 9 / 10);
    dialog->setCardWidth(width);
    dialog->card()->setFixedSize(width, std::max(400, area.height() * 85 / 100));
    return dialog;
}

QCoro::Task<> runStatementPreview(BarrierDialog *host, StatementPreview *page, std::shared_ptr<FileShareSeam> share)
{
    page->setShareSeam(std::move(share));
    host->body()->addWidget(page);
    QObject::connect(page, &StatementPreview::closeRequested, host, &QDialog::reject);
    // The dialog can be deleted while it is being awaited, for example together with its parent,
    // so it is touched afterwards only if the guard still holds. Deleting it later rather than at
    // once matters because the wait may end inside one of its own signals.
    QPointer<BarrierDialog> guard(host);
    host->open();
    const int result = co_await awaitDialog(host);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}

// Reads each cell of the columns it measures, so its cost grows with the ledger. Widths beyond the
// model's columns come back unchanged, and columns beyond the list get no entry.
QList<int> StatementPreview::fittedWidths(const QAbstractItemModel &model, QList<int> widths, int fontSize, int remarksRole)
{
    constexpr int kCellPadding = 2 * 10 + 4; // the delegate's inset on both sides, and a little air
    const QFontMetrics bold(ShellStyle::font(fontSize, QFont::Bold));
    const QFontMetrics title(ShellStyle::font(13, QFont::Bold));
    const QFontMetrics remarks(ShellStyle::font(11));
    for (int c = 0; c < widths.size() && c < model.columnCount(); ++c) {
        int widest = title.horizontalAdvance(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex i = model.index(r, c);
            // Measured in bold although most cells may be drawn plain: weight depends on the line
            // kind and on cellStyle, and the bold text is the one that needs the room.
            widest = std::max(widest, bold.horizontalAdvance(i.data().toString()));
            widest = std::max(widest, remarks.horizontalAdvance(i.data(remarksRole).toString()));
        }
        // Given a width of 90, a widest text of 110 makes it 134, while one of 50 would need just
        // 74 and leaves it at 90.
        widths[c] = std::max(widths.at(c), widest + kCellPadding);
    }
    return widths;
}
