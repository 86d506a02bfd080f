/*
 * Builds the visual sections of the invoice popup and decides which actions an invoice allows. The
 * functions keep no state: each takes the invoice JSON, and where needed its returns and parsed
 * fiscal data, and produces a widget tree under the given parent. Amounts come from
 * InvoiceFigures, so the flags, the summary and the quick info work from the same calculation.
 * Most sections start from card, whose vertical layout they fetch back and fill. Builders for
 * optional sections return null when there is nothing to show, and the caller has to test for
 * that.
 */
#include "ui/invoices/InvoiceDetailSections.h"

#include "ui/style/Palette.h"
#include "core/documents/FiscalCode.h"
#include "core/documents/QrCode.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "ui/invoices/InvoiceItemsModel.h"
#include "core/sales/SalesRecords.h"
#include "ui/style/Icons.h"
#include "ui/style/ShellStyle.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"
#include "ui/widgets/FigureLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace InvoiceDetail {

namespace {

const QColor kNavy = QColor::fromRgba(Palette::navy);
const QColor kBlue(Palette::blue600);
const QColor kOrange = QColor::fromRgba(Palette::orange);
const QColor kAmber(Palette::amber600);
const QColor kGreen = QColor::fromRgba(Palette::green);
const QColor kRed = QColor::fromRgba(Palette::red);

QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    return textLabel(text, px, weight, color, parent);
}

// A small rounded label tinted with its colour.
QLabel *chip(const QString &text, const QColor &color, QWidget *parent, int weight = 600)
{
    auto *l = new QLabel(text, parent);
    // Chips carry text from the record, so plain text is forced; otherwise QLabel could take a
    // value containing tags for rich text.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("QLabel { font-family: Inter; font-size: 11px; font-weight: %1; color: %2;"
                                    " background: %3; border: 1px solid %4; border-radius: 8px; padding: 3px 8px; }")
                         .arg(weight)
                         .arg(color.name(), ShellStyle::rgba(color, 0.10), ShellStyle::rgba(color, 0.30)));
    return l;
}

// Reads a field as display text. The default fallback is a null string, and the status lookups
// below test isNull to put their own word in its place.
QString text(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    return ServerText::shown(o, key, fallback);
}

// One figure: its title above its value. The box is named "Figure:<title>"
// and its value "FigureValue", so that the figures can be read back.
QWidget *figure(const QString &title, const QString &value, const QColor &color, bool bold, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("Figure:") + title);
    // QLabel is itself a QFrame, so a plain QFrame rule would also paint the labels inside the
    // box. The dynamic property limits the rule to the box, and it is set before the style sheet
    // so that the selector matches.
    box->setProperty("figure", true);
    box->setStyleSheet(QStringLiteral("QFrame[figure=\"true\"] { background: %1; border-radius: 10px; }")
                           .arg(ShellStyle::rgba(color, 0.06)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(2);
    col->addWidget(label(title, 11, 600, ShellStyle::kTextMid, box));
    // Never cut: a long amount is set smaller in a narrow column.
    auto *v = new FigureLabel(value, box);
    v->setFont(ShellStyle::font(bold ? 16 : 14, bold ? QFont::ExtraBold : QFont::DemiBold));
    v->setColor(color);
    v->setObjectName(QStringLiteral("FigureValue"));
    col->addWidget(v);
    return box;
}

// Puts the given widgets side by side with equal stretch. They are reparented to the row, so the
// parent they were created with matters only until then.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (QWidget *x : widgets) {
        x->setParent(w);
        h->addWidget(x, 1);
    }
    return w;
}

// Lines labels up from the left at their natural width, with the spare room gathered at the end.
// It stays a single line and does not wrap.
QWidget *flowRow(QWidget *parent, const QString &objectName, const QList<QLabel *> &labels)
{
    auto *w = new QWidget(parent);
    w->setObjectName(objectName);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    for (QLabel *l : labels) {
        l->setParent(w);
        h->addWidget(l);
    }
    h->addStretch(1);
    return w;
}

// The item table shows every line at its full height (the popup's column
// scrolls, not the table); a long name wraps to at most five lines.
class ItemsTable final : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    // A new width changes how the item names wrap, so the row heights are worked out again after
    // each resize. The model must be set before the first resize event, because fitRows reads it
    // without a test.
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        fitRows();
    }

private:
    void fitRows()
    {
        resizeRowsToContents();
        // Five text lines plus 12 pixels of room. With a line spacing of 15 the cap is 87, so a
        // row that would need 120 is cut to 87 while one of 50 keeps its height.
        const int cap = fontMetrics().lineSpacing() * 5 + 12;
        int total = horizontalHeader()->height() + 2;
        for (int r = 0; r < model()->rowCount(); ++r) {
            if (rowHeight(r) > cap)
                setRowHeight(r, cap);
            total += rowHeight(r);
        }
        // Setting the height causes another resize event and so another pass through here. The
        // comparison ends that cycle: the second pass arrives at the same total and leaves the
        // height alone.
        if (height() != total)
            setFixedHeight(total);
    }
};

// A column as wide as its head and its widest cell, so that no number, unit
// or amount is cut; never narrower than `least`.
int fittedColumnWidth(const QTableView &table, int column, int least)
{
    // The result is the largest of the floor, the header's size hint and the widest cell text plus
    // margins. With a floor of 48, a header of 40 and a cell text of 62 with margins of 8, the
    // column becomes 70 wide. Each row is measured, so the cost grows with the number of lines.
    const QAbstractItemModel *model = table.model();
    const QFontMetrics fm(table.font());
    // The plain cell keeps a margin each side of its text.
    const int margins = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    int width = std::max(least, table.horizontalHeader()->sectionSizeHint(column));
    for (int r = 0; r < model->rowCount(); ++r)
        width = std::max(width, fm.horizontalAdvance(model->index(r, column).data().toString()) + margins);
    return width;
}

// A payment line that hands its record over when tapped.
class PaymentLine final : public QFrame
{
public:
    PaymentLine(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Reacts to a left-button release inside the line. Qt sends the release to the widget that was
    // pressed even when the pointer has moved off it, so the rectangle test lets a user cancel by
    // dragging away.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The tap may lead to this line being destroyed, since it closes the popup. Running a
            // local copy keeps the function and the payment record it captured alive until the
            // call returns.
            const std::function<void()> tap = m_onTap;
            tap();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// The icon and corner radius follow from the tile size in whole numbers: a tile of 52 gets an icon
// of 28 and a radius of 13, one of 30 gets 16 and 7. The background is a style sheet string and
// not a colour, so that buildHeader can pass a gradient.
QLabel *iconTile(Icons::Glyph glyph, const QString &background, int size, QWidget *parent)
{
    auto *tile = new QLabel(parent);
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(glyph, size * 11 / 20, Qt::white));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; }").arg(background).arg(size / 4));
    return tile;
}

} // namespace

// Common text label for the sections. The colour goes through the palette's WindowText role, which
// QLabel paints with, so the label needs no style sheet of its own. Plain text is forced because
// many of the strings come from the record.
QLabel *textLabel(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ShellStyle::font(px, static_cast<QFont::Weight>(weight)));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// Decides what the popup may offer. Each action requires that the current user counts as an owner
// and that the invoice is not itself a return. For such a user, "Partly Paid" with 40,000
// outstanding and no refund due allows voiding, returning and paying; "Paid" allows voiding and
// returning; "Overdue" with an outstanding amount allows voiding and paying. The popup narrows the
// result further by the callbacks it was given.
Flags flags(const QJsonObject &invoice, const QList<QJsonObject> &returns, const QString &currentUserEmail)
{
    Flags f;
    // The user who made the sale and the user it is credited to.
    f.owner = InvoiceFigures::offersActionsTo(invoice, currentUserEmail);
    f.isReturn = InvoiceFigures::isReturnInvoice(invoice);
    const InvoiceFigures::Amounts a = InvoiceFigures::amounts(invoice, returns);
    f.hasReturns = a.returned > 0;
    f.refundDue = a.refundDue > 0;
    const QString status = Json::anyText(invoice.value(QLatin1String("status")));
    // A voided invoice offers nothing more, whichever way its status is spelt.
    const bool cancelled = SalesRecords::isCancelledStatus(status);
    f.canVoid = f.owner && !cancelled && !f.isReturn;
    // The status is compared exactly, including case, so any other wording rules a return out.
    // That also excludes cancelled invoices without a separate test. A refund still due blocks a
    // further return.
    f.canReturn = f.owner && !f.isReturn && !f.refundDue
                  && (status == QLatin1String("Paid") || status == QLatin1String("Partly Paid"));
    // A positive outstanding amount is not enough on its own: a status of "Paid", a cancelled
    // status or a refund due each withhold payment.
    f.canPay = f.owner && !f.isReturn && !f.refundDue && a.outstanding > 0 && status != QLatin1String("Paid")
               && !cancelled;
    return f;
}

// Gives an empty string when the value cannot be read as a date, and the callers choose what to
// show instead. The locale is fixed, so month names stay English whatever the system language: the
// fifth of March begins "05 Mar", followed by a four-digit year.
QString dateText(const QJsonValue &value)
{
    const std::optional<QDateTime> at = SalesRecords::parseLocalDateTime(value);
    if (!at)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(at->date(), QStringLiteral("dd MMM yyyy"));
}

QString money(const QJsonValue &value)
{
    return QStringLiteral("UGX ") + InvoiceFigures::formatCurrency(value);
}

// Wrapping the number in a QJsonValue selects the other overload, so computed amounts and raw
// record values are formatted by the same code.
QString money(double value)
{
    return money(QJsonValue(value));
}

// The disabled rule is appended to the normal style, so a button turns the same grey whatever its
// fill. The popup's footer depends on this to show that an action is running.
QString filledStyle(const QColor &fill)
{
    return ShellStyle::filledButtonStyle(fill)
           + Palette::sheet(QStringLiteral("QPushButton:disabled { background: @slate300; color: white; }"));
}

// Creates the white titled box the sections share. Its layout is always a QVBoxLayout with the
// title row as first entry; the other builders and the popup cast layout() on that assumption, so
// changing the layout type here would break them. titleRow is an optional output for callers that
// add something beside the title.
QWidget *card(const QString &title, QWidget *parent, QWidget **titleRow)
{
    auto *box = new QFrame(parent);
    // As with the figures, the property keeps the border and background off the labels inside,
    // which are QFrames too.
    box->setProperty("invoiceCard", true);
    box->setStyleSheet(QStringLiteral("QFrame[invoiceCard=\"true\"] { background: white; border: 1px solid %1;"
                                      " border-radius: 12px; }")
                           .arg(ShellStyle::kBorder.name()));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    auto *head = new QWidget(box);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *t = label(title, 14, 700, ShellStyle::kTextDark, head);
    t->setObjectName(QStringLiteral("CardTitle"));
    h->addWidget(t);
    h->addStretch(1);
    col->addWidget(head);
    if (titleRow)
        *titleRow = head;
    return box;
}

// Builds the top band: an icon tile on the left, and beside it the title with its badges, the
// customer line and a row of small facts. It takes its colours and wording from the record alone
// and offers no actions.
QWidget *buildHeader(const QJsonObject &invoice, const InvoiceFigures::EfrisData &efris, QWidget *parent)
{
    auto *header = new QFrame(parent);
    header->setObjectName(QStringLiteral("InvoiceHeader"));
    header->setStyleSheet(QStringLiteral("#InvoiceHeader { background: %1; border-top-left-radius: 16px;"
                                         " border-top-right-radius: 16px; border-bottom: 1px solid %2; }")
                              .arg(ShellStyle::kPanel.name(), ShellStyle::kBorder.name()));
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 16, 20, 14);
    h->setSpacing(14);

    const bool backdated = InvoiceFigures::isBackdatedInvoice(invoice);
    const bool isReturn = InvoiceFigures::isReturnInvoice(invoice);
    QLabel *tile = nullptr;
    // The tile can show one state, so the order matters: a backdated return gets the calendar
    // tile, not the refresh one. The badges further down are independent of each other, and such
    // an invoice carries both.
    if (backdated)
        tile = iconTile(Icons::Glyph::Calendar, kOrange.name(), 52, header);
    else if (isReturn)
        tile = iconTile(Icons::Glyph::Refresh, kNavy.name(), 52, header);
    else
        tile = iconTile(Icons::Glyph::Chart,
                        QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2)")
                            .arg(kNavy.name(), kBlue.name()),
                        52, header);
    tile->setObjectName(QStringLiteral("InvoiceIconTile"));
    tile->setProperty("tone", backdated ? "orange" : isReturn ? "navy" : "navyBlue");
    h->addWidget(tile, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    QLabel *title = label(QStringLiteral("#") + text(invoice, "name"), 19, 800, ShellStyle::kTextDark, header);
    title->setObjectName(QStringLiteral("InvoiceTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const QString status = text(invoice, "status");
    QList<QLabel *> badges;
    // A null status becomes UNKNOWN. Upper case is for display only; the colour is looked up from
    // the status as it came.
    badges << chip(status.isNull() ? QStringLiteral("UNKNOWN") : status.toUpper(), Palette::tone(InvoiceFigures::statusTone(status)),
                   header, 800);
    if (backdated)
        badges << chip(QStringLiteral("BACKDATED"), kOrange, header, 800);
    if (efris.hasEfrisData)
        badges << chip(QStringLiteral("EFRIS"), kBlue, header, 800);
    if (isReturn)
        badges << chip(QStringLiteral("RETURN"), kNavy, header, 800);
    QList<QLabel *> titleLine{title};
    titleLine += badges;
    col->addWidget(flowRow(header, QStringLiteral("InvoiceBadges"), titleLine));

    QList<QLabel *> customerLine;
    QLabel *customer = label(text(invoice, "customer", QStringLiteral("Unknown Customer")), 14, 600,
                             ShellStyle::kTitleGrey, header);
    customer->setObjectName(QStringLiteral("InvoiceCustomer"));
    customerLine << customer;
    const QString tin = Json::anyText(InvoiceFigures::buyerDetails(efris).value(QLatin1String("buyerNinBrn")));
    if (!tin.isEmpty()) {
        QLabel *tinChip = chip(QStringLiteral("TIN: ") + tin, kBlue, header);
        tinChip->setObjectName(QStringLiteral("TinChip"));
        customerLine << tinChip;
    }
    col->addWidget(flowRow(header, QStringLiteral("InvoiceCustomerLine"), customerLine));

    QList<QLabel *> chips;
    const QString posted = dateText(invoice.value(QLatin1String("posting_date")));
    // An unreadable posting date still gets a chip, reading N/A, so the row starts with the date
    // position in every case.
    chips << chip(posted.isEmpty() ? QStringLiteral("N/A") : posted, ShellStyle::kTextMid, header);
    if (backdated)
        chips << chip(QStringLiteral("Created: ") + dateText(invoice.value(QLatin1String("creation"))), kOrange, header);
    const QJsonValue owner = invoice.value(QLatin1String("owner"));
    const QString ownerText = ServerText::shown(owner, "owner", QStringLiteral("System"));
    // Keeps the part before the first @, so "till2@shop" is shown as "till2". A text without an @,
    // such as the fallback "System", stays whole.
    chips << chip(ownerText.section(u'@', 0, 0), ShellStyle::kTextMid, header);
    // The fiscal number and code are shown only for invoices with fiscal data, and each only when
    // its text is not empty.
    if (efris.hasEfrisData) {
        const QString fdn = FiscalCode::read(invoice, "fiscal_document_number").value_or(QString());
        if (!fdn.isEmpty())
            chips << chip(QStringLiteral("FDN: ") + fdn, kBlue, header);
        const QString code = FiscalCode::read(invoice, "antifake_code").value_or(QString());
        if (!code.isEmpty())
            chips << chip(QStringLiteral("Code: ") + code, kBlue, header);
    }
    col->addWidget(flowRow(header, QStringLiteral("InvoiceInfoChips"), chips));
    h->addLayout(col, 1);
    return header;
}

// Builds the money summary in up to three rows: the original amount with any returns, the paid
// amount with what is still open, and the tax strip. The rows use the same Amounts that flags
// uses, which keeps the figures in line with the buttons offered.
QWidget *buildSummary(const QJsonObject &invoice, const QList<QJsonObject> &returns,
                      const InvoiceFigures::EfrisData &efris, QWidget *parent)
{
    QWidget *head = nullptr;
    QWidget *box = card(QStringLiteral("Financial Summary"), parent, &head);
    box->setObjectName(QStringLiteral("FinancialSummary"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    const QList<TaxDetail> taxes = InvoiceFigures::taxDetails(efris);
    // Fiscal data alone is not enough: the badge and the tax strip appear only when tax details
    // were found in it as well.
    const bool taxInvoice = efris.hasEfrisData && !taxes.isEmpty();
    if (taxInvoice) {
        QLabel *b = chip(QStringLiteral("Tax Invoice"), kBlue, head);
        b->setObjectName(QStringLiteral("TaxInvoiceBadge"));
        head->layout()->addWidget(b);
    }
    const InvoiceFigures::Amounts a = InvoiceFigures::amounts(invoice, returns);
    QWidget *first = row(box, {figure(QStringLiteral("Original"), money(invoice.value(QLatin1String("grand_total"))),
                                      ShellStyle::kTextDark, false, box)});
    // Without returns the net would only repeat the original, so both extra figures are left out.
    // The returned amount arrives as a positive number and gets its minus sign in the text.
    if (a.returned > 0) {
        first->layout()->addWidget(figure(QStringLiteral("Returned"),
                                          QStringLiteral("-UGX ") + InvoiceFigures::formatCurrency(a.returned), kRed,
                                          false, first));
        first->layout()->addWidget(figure(QStringLiteral("Net"), money(a.adjusted), kAmber, true, first));
    }
    col->addWidget(first);
    QWidget *second = row(box, {figure(QStringLiteral("Paid"), money(a.paid), kGreen, false, box)});
    // Exactly one figure follows the paid amount, and the first match wins. A refund due of 5,000
    // shows Refund Due whatever is outstanding; no refund with 20,000 outstanding shows that
    // amount in red. With neither, a word stands in place of a zero.
    if (a.refundDue > 0)
        second->layout()->addWidget(figure(QStringLiteral("Refund Due"), money(a.refundDue), kBlue, true, second));
    else if (a.outstanding > 0)
        second->layout()->addWidget(figure(QStringLiteral("Outstanding"), money(a.outstanding), kRed, true, second));
    else if (SalesRecords::isCancelled(invoice)) // owes nothing, but was never paid off either
        second->layout()->addWidget(figure(QStringLiteral("Outstanding"), QStringLiteral("Cancelled"),
                                           Palette::tone(Tone::Quiet), true, second));
    else
        second->layout()->addWidget(figure(QStringLiteral("Outstanding"), QStringLiteral("Paid"), kGreen, true, second));
    col->addWidget(second);

    if (taxInvoice) {
        // The strip uses the strip values and the VAT label of the headline, whereas
        // buildEfrisInfo shows its gross, vat and net values. The two sets are separate fields and
        // should not be swapped.
        const InvoiceFigures::FiscalHeadline f = InvoiceFigures::fiscalHeadline(invoice, efris);
        QWidget *strip = row(box, {figure(QStringLiteral("Gross Amount"), money(f.stripGross), kBlue, false, box),
                                   figure(f.vatLabel, money(f.stripTax), kBlue, false, box),
                                   figure(QStringLiteral("Net Amount"), money(f.stripNet), kBlue, false, box)});
        strip->setObjectName(QStringLiteral("TaxStrip"));
        col->addWidget(strip);
    }
    return box;
}

// Builds the table of invoice lines with the grand total below it. It returns null when the items
// are not an array, while an empty array still gives a card titled "Items (0)".
QWidget *buildItems(const QJsonObject &invoice, QWidget *parent)
{
    const QJsonValue items = invoice.value(QLatin1String("items"));
    if (!items.isArray())
        return nullptr;
    const QJsonArray lines = items.toArray();
    QWidget *box = card(QStringLiteral("Items (%1)").arg(lines.size()), parent);
    box->setObjectName(QStringLiteral("ItemsCard"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());

    auto *table = new ItemsTable(box);
    table->setObjectName(QStringLiteral("InvoiceItems"));
    auto *model = new InvoiceItemsModel(lines, table);
    // The header has no sections until a model is set, so this has to come before the resize modes
    // and column widths below.
    table->setModel(model);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableView { border: none; font-family: Inter; font-size: 12px; color: %1; }"
                                        "QHeaderView::section { background: %2; color: %3; border: none;"
                                        " padding: 6px; font-size: 11px; font-weight: 700; }")
                             .arg(ShellStyle::kTextDark.name(), ShellStyle::kBorder.name(), ShellStyle::kTextMid.name()));
    QHeaderView *heads = table->horizontalHeader();
    // The call without a section applies to all columns, so it must come first; in the other order
    // it would undo the stretch of the item column. That column then takes the width the fixed
    // ones leave, and its names wrap.
    heads->setSectionResizeMode(QHeaderView::Fixed);
    heads->setSectionResizeMode(InvoiceItemsModel::Item, QHeaderView::Stretch);
    table->ensurePolished(); // measured in the sheet's type
    heads->ensurePolished();
    // The last argument is the least width of each column. A short number column stays at 34 or
    // its header's width, while longer content widens it at the expense of the item column.
    heads->resizeSection(InvoiceItemsModel::Number, fittedColumnWidth(*table, InvoiceItemsModel::Number, 34));
    heads->resizeSection(InvoiceItemsModel::Qty, fittedColumnWidth(*table, InvoiceItemsModel::Qty, 48));
    heads->resizeSection(InvoiceItemsModel::Uom, fittedColumnWidth(*table, InvoiceItemsModel::Uom, 60));
    heads->resizeSection(InvoiceItemsModel::Price, fittedColumnWidth(*table, InvoiceItemsModel::Price, 100));
    heads->resizeSection(InvoiceItemsModel::Total, fittedColumnWidth(*table, InvoiceItemsModel::Total, 110));
    heads->setHighlightSections(false);
    // Starting height with room for the header alone. ItemsTable replaces it with the full height
    // once a resize event tells it the real width.
    table->setFixedHeight(heads->sizeHint().height() + 2);
    col->addWidget(table);

    auto *total = new QWidget(box);
    auto *h = new QHBoxLayout(total);
    h->setContentsMargins(0, 4, 0, 0);
    h->addStretch(1);
    h->addWidget(label(QStringLiteral("Grand Total:"), 13, 700, ShellStyle::kTextMid, total));
    // The total is the invoice's own grand_total and is not added up from the lines shown above
    // it.
    QLabel *value = label(money(invoice.value(QLatin1String("grand_total"))), 15, 800, kNavy, total);
    value->setObjectName(QStringLiteral("ItemsGrandTotal"));
    h->addWidget(value);
    col->addWidget(total);
    return box;
}

// Lists the returns raised against the invoice, one line each, in the order given. The lines are
// for reading only and do not react to taps, unlike the payment lines.
QWidget *buildReturns(const QList<QJsonObject> &returns, QWidget *parent)
{
    if (returns.isEmpty())
        return nullptr;
    QWidget *box = card(QStringLiteral("Returns (%1)").arg(returns.size()), parent);
    box->setObjectName(QStringLiteral("ReturnsCard"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    for (const QJsonObject &r : returns) {
        auto *line = new QFrame(box);
        line->setObjectName(QStringLiteral("ReturnLine"));
        line->setStyleSheet(QStringLiteral("#ReturnLine { background: %1; border-radius: 8px; }")
                                .arg(ShellStyle::rgba(kNavy, 0.05)));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(10, 8, 10, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(text(r, "name", QStringLiteral("Return")), 13, 700, ShellStyle::kTextDark, line));
        const QString date = dateText(r.value(QLatin1String("posting_date")));
        texts->addWidget(label(QStringLiteral("Date: ") + (date.isEmpty() ? QStringLiteral("Unknown date") : date), 11,
                               500, ShellStyle::kTextMid, line));
        h->addLayout(texts, 1);
        // The sign is dropped, so a return stored as -30000 and one stored as 30000 both show
        // 30000 as their amount. The card's title already says that these are returns.
        const double total = std::abs(SalesRecords::toDouble(r.value(QLatin1String("grand_total"))));
        h->addWidget(label(money(total), 13, 700, kNavy, line));
        col->addWidget(line);
    }
    return box;
}

// Lists the payments as tappable lines and returns null when the entries are absent, not an array,
// or empty. onTap must hold a function: PaymentLine tests the wrapper it is given here, not the
// onTap inside it, and calling an empty std::function throws.
QWidget *buildPayments(const QJsonObject &invoice, const std::function<void(const QJsonObject &)> &onTap,
                       QWidget *parent)
{
    const QJsonValue entries = invoice.value(QLatin1String("payment_entries"));
    if (!entries.isArray() || entries.toArray().isEmpty())
        return nullptr;
    const QJsonArray payments = entries.toArray();
    QWidget *box = card(QStringLiteral("Payments (%1)").arg(payments.size()), parent);
    box->setObjectName(QStringLiteral("PaymentsCard"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    for (const QJsonValue &entry : payments) {
        const QJsonObject p = entry.toObject();
        const QJsonValue refund = p.value(QLatin1String("is_refund"));
        // Only a real JSON true marks a refund; a number 1 or the text "true" does not.
        const bool isRefund = refund.isBool() && refund.toBool();
        const bool paidOut = text(p, "payment_type", QStringLiteral("Receive")).toLower() == QLatin1String("pay");
        // Refund wins over payment direction, so a refund of type "Pay" is navy and not red. An
        // entry without a payment type counts as "Receive" and is green. The glyph and the tone
        // property follow the same order and should be changed together with this.
        const QColor tone = isRefund ? kNavy : paidOut ? kRed : kGreen;
        const Icons::Glyph glyph = isRefund ? Icons::Glyph::Refresh
                                        : paidOut ? Icons::Glyph::ArrowForward
                                                  : Icons::Glyph::CheckCircle;

        // The callback and the payment record are captured by value, because both the parameter
        // and the loop variable are gone by the time the line is tapped.
        auto *line = new PaymentLine([onTap, p] { onTap(p); }, box);
        line->setObjectName(QStringLiteral("PaymentLine"));
        line->setProperty("tone", isRefund ? "navy" : paidOut ? "red" : "green");
        line->setStyleSheet(QStringLiteral("#PaymentLine { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(ShellStyle::rgba(tone, 0.06), ShellStyle::rgba(tone, 0.25)));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        h->addWidget(iconTile(glyph, tone.name(), 30, line));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(text(p, "mode_of_payment", QStringLiteral("Cash")), 13, 700, ShellStyle::kTextDark, line));
        const QString date = dateText(p.value(QLatin1String("posting_date")));
        // A payment without a readable date simply has no date row, whereas a return line says
        // "Unknown date".
        if (!date.isEmpty())
            texts->addWidget(label(date, 11, 500, ShellStyle::kTextMid, line));
        h->addLayout(texts, 1);
        h->addWidget(label(money(p.value(QLatin1String("paid_amount"))), 13, 800, tone, line));
        auto *chevron = new QLabel(line);
        chevron->setPixmap(Icons::pixmap(Icons::Glyph::ChevronRight, 16, ShellStyle::kMuted));
        h->addWidget(chevron);
        col->addWidget(line);
    }
    return box;
}

// Repeats the key facts as plain name and value rows in the right column. It recalculates the
// amounts from the same invoice and returns, so it agrees with the summary.
QWidget *buildQuickInfo(const QJsonObject &invoice, const QList<QJsonObject> &returns, QWidget *parent)
{
    QWidget *box = card(QStringLiteral("Quick Info"), parent);
    box->setObjectName(QStringLiteral("QuickInfo"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    const InvoiceFigures::Amounts a = InvoiceFigures::amounts(invoice, returns);
    const QString status = text(invoice, "status");
    // Adds one row to the card. The value label is named after its row, such as "Info:Status", so
    // it can be looked up. Capturing by reference is sound because the lambda is used only within
    // this call.
    const auto add = [&](const QString &name, const QString &value, const QColor &color) {
        auto *line = new QWidget(box);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(label(name, 12, 500, ShellStyle::kTextMid, line));
        h->addStretch(1);
        QLabel *v = label(value, 13, 700, color, line);
        v->setObjectName(QStringLiteral("Info:") + name);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(v);
        col->addWidget(line);
    };
    add(QStringLiteral("Invoice #"), text(invoice, "name", QStringLiteral("N/A")), ShellStyle::kTextDark);
    add(QStringLiteral("Status"), status.isNull() ? QStringLiteral("N/A") : status, Palette::tone(InvoiceFigures::statusTone(status)));
    add(QStringLiteral("Customer"), text(invoice, "customer", QStringLiteral("N/A")), ShellStyle::kTextDark);
    add(QStringLiteral("Total"), money(invoice.value(QLatin1String("grand_total"))), ShellStyle::kTextDark);
    add(QStringLiteral("Paid"), money(a.paid), kGreen);
    // Here the amount is always printed as a number, so a settled invoice shows a green zero where
    // the summary shows a word.
    add(QStringLiteral("Outstanding"), money(a.outstanding), a.outstanding > 0 ? kRed : kGreen);
    return box;
}

// Shows the fiscal amounts and, if there is one, the QR code. Without fiscal data there is no card
// at all.
QWidget *buildEfrisInfo(const QJsonObject &invoice, const InvoiceFigures::EfrisData &efris, QWidget *parent)
{
    if (!efris.hasEfrisData)
        return nullptr;
    QWidget *box = card(QStringLiteral("EFRIS Info"), parent);
    box->setObjectName(QStringLiteral("EfrisInfo"));
    auto *col = static_cast<QVBoxLayout *>(box->layout());
    const InvoiceFigures::FiscalHeadline f = InvoiceFigures::fiscalHeadline(invoice, efris);
    col->addWidget(row(box, {figure(QStringLiteral("Gross"), money(f.gross), kBlue, false, box),
                             figure(QStringLiteral("VAT"), money(f.vat), kBlue, false, box),
                             figure(QStringLiteral("Net"), money(f.net), kBlue, false, box)}));
    const QString qr = FiscalCode::read(invoice, "qr_code").value_or(QString());
    if (!qr.isEmpty()) {
        // Encoding can fail, and then both the picture and its caption are left out while the
        // figures above remain.
        if (const std::optional<QrCode> code = QrCode::encode(qr)) {
            auto *image = new QLabel(box);
            image->setObjectName(QStringLiteral("EfrisQr"));
            const QImage symbol = code->toImage(4, 2);
            // Fast transformation does not blend neighbouring pixels, so the edges of the symbol
            // stay hard black and white; smooth scaling would blur them and make the code harder
            // to scan.
            image->setPixmap(QPixmap::fromImage(symbol.scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation)));
            image->setAlignment(Qt::AlignCenter);
            col->addWidget(image);
            QLabel *caption = label(QStringLiteral("Scan to verify"), 11, 500, ShellStyle::kTextMid, box);
            caption->setAlignment(Qt::AlignCenter);
            col->addWidget(caption);
        }
    }
    return box;
}

} // namespace InvoiceDetail
