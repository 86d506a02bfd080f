/*
 * Builds the invoice panel once, as two pages of a stack with a pay bar under them, and refills
 * the same widgets for each invoice shown. The constructor makes the labels, cards and table
 * without data and ends by showing the page for no invoice. From then on showInvoice does the
 * work: it reads the record's JSON fields, works out whether money is owed, and sets texts,
 * colours and visibility. The line items go to the model behind the table, whose height is then
 * fitted to its rows. A click on the pay button only leaves as payRequested; the payment itself is
 * up to whoever listens.
 */
#include "ui/purchasing/PurchaseInvoiceDetail.h"
#include "ui/widgets/LayoutTools.h"
#include "core/format/Counted.h"

#include "core/format/Json.h"
#include "core/format/Cents.h"
#include "ui/purchasing/ProcurementDelegates.h"
#include "core/purchasing/ProcurementModels.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Plain text keeps a name with angle brackets from being read as markup. The transparent
// background undoes the one that the content widget's sheet hands down to its children; a
// background in the caller's style still wins, because it comes later in the same sheet.
QLabel *label(QWidget *parent, const QString &style, const QString &name = {})
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("font-family: Inter; background: transparent; ") + style);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// An absent key and a JSON null both give an empty string, so the result can go straight into a
// label.
QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? QString() : Json::text(v);
}

// Hands back two things: the row, which the caller adds to its layout and may hide whole, and
// through value the label that takes the figure later. The label is set before the return, so the
// caller can name it right after the call.
QWidget *amountRow(QWidget *parent, const QString &caption, QLabel **value, const QString &valueStyle)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(label(row, Palette::sheet(QStringLiteral("font-size: 14px; color: @slate600;"))));
    // Item 0 is the caption only because it was the first thing added; nothing may be put in front
    // of it before this line.
    static_cast<QLabel *>(h->itemAt(0)->widget())->setText(caption);
    h->addStretch(1);
    *value = label(row, valueStyle);
    h->addWidget(*value);
    return row;
}

} // namespace

PurchaseInvoiceDetail::PurchaseInvoiceDetail(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_lines(new InvoiceLinesModel(this))
    , m_pay(new QPushButton(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_stack, 1);
    // The pay button stands at the bottom right, below what scrolls, never
    // over the line items; its room is kept for a paid invoice too.
    auto *payBar = new QHBoxLayout;
    payBar->setContentsMargins(20, 10, 24, 14);
    payBar->addStretch(1);
    payBar->addWidget(m_pay);
    Kit::keepRoom(m_pay);
    outer->addLayout(payBar);

    // No invoice selected.
    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("EmptyDetailPanel"));
    auto *ev = new QVBoxLayout(empty);
    ev->addStretch(1);
    auto *icon = new QLabel(empty);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Clipboard, 64, QColor(Palette::slate300)));
    ev->addWidget(icon, 0, Qt::AlignCenter);
    auto *t1 = label(empty, Palette::sheet(QStringLiteral("font-size: 17px; font-weight: 700; color: @slate700;")));
    t1->setText(QStringLiteral("Select an invoice"));
    ev->addWidget(t1, 0, Qt::AlignCenter);
    auto *t2 = label(empty, Palette::sheet(QStringLiteral("font-size: 13px; color: @slate500;")));
    t2->setText(QStringLiteral("Choose an invoice from the list to view details"));
    ev->addWidget(t2, 0, Qt::AlignCenter);
    ev->addStretch(1);
    // The first page added gets index 0 and the scroll page below gets index 1. showInvoice picks
    // the pages by these numbers, so the order of the two addWidget calls matters.
    m_stack->addWidget(empty);

    // One invoice.
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("InvoiceDetailPanel"));
    // The content follows the width of the viewport, which is what makes a long invoice name wrap
    // and the item column stretch. With the horizontal bar off, anything wider than the viewport
    // could not be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setStyleSheet(Palette::sheet(QStringLiteral("background: @slate50;")));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(14);

    auto *summary = new QFrame(content);
    summary->setObjectName(QStringLiteral("SummaryCard"));
    // The rule is bound to the object name so that the border is drawn on the card alone; a rule
    // without a selector would reach the labels inside it too.
    summary->setStyleSheet(Palette::sheet(QStringLiteral("#SummaryCard { background: white; border: 1px solid @slate200; border-radius: 12px; }")));
    auto *sh = new QHBoxLayout(summary);
    sh->setContentsMargins(18, 16, 18, 16);
    auto *sv = new QVBoxLayout;
    m_name = label(summary, Palette::sheet(QStringLiteral("font-size: 22px; font-weight: 800; color: @slate800;")), QStringLiteral("DetailName"));
    m_name->setWordWrap(true);
    m_supplier = label(summary, Palette::sheet(QStringLiteral("font-size: 14px; color: @slate700;")), QStringLiteral("DetailSupplier"));
    auto *dates = new QHBoxLayout;
    m_posted = label(summary, Palette::sheet(QStringLiteral("font-size: 13px; color: @slate500;")), QStringLiteral("DetailPosted"));
    auto *dot = label(summary, Palette::sheet(QStringLiteral("font-size: 13px; color: @slate300;")));
    dot->setText(QStringLiteral("•"));
    // No style yet here, nor for the status chip below: their colours depend on the invoice, so
    // showInvoice sets the whole sheet each time.
    m_due = label(summary, QString(), QStringLiteral("DetailDue"));
    dates->addWidget(m_posted);
    dates->addWidget(dot);
    dates->addWidget(m_due);
    dates->addStretch(1);
    sv->addWidget(m_name);
    sv->addWidget(m_supplier);
    sv->addLayout(dates);
    sh->addLayout(sv, 1);
    m_status = label(summary, QString(), QStringLiteral("StatusChip"));
    sh->addWidget(m_status, 0, Qt::AlignTop);
    col->addWidget(summary);

    auto *amounts = new QFrame(content);
    amounts->setObjectName(QStringLiteral("AmountsCard"));
    amounts->setStyleSheet(Palette::sheet(QStringLiteral("#AmountsCard { background: white; border: 1px solid @slate200; border-radius: 12px; }")));
    auto *av = new QVBoxLayout(amounts);
    av->setContentsMargins(18, 12, 18, 12);
    av->addWidget(amountRow(amounts, QStringLiteral("Invoice Total"), &m_total,
                            Palette::sheet(QStringLiteral("font-size: 15px; font-weight: 700; color: @slate800;"))));
    m_total->setObjectName(QStringLiteral("InvoiceTotal"));
    // The row is kept in a member, unlike the one of the total, because showInvoice hides it
    // together with its caption when nothing has been paid.
    m_paidRow = amountRow(amounts, QStringLiteral("Amount Paid"), &m_paid, Palette::sheet(QStringLiteral("font-size: 15px; font-weight: 700; color: @green600;")));
    m_paid->setObjectName(QStringLiteral("AmountPaid"));
    av->addWidget(m_paidRow);
    m_outstandingBox = new QFrame(amounts);
    m_outstandingBox->setObjectName(QStringLiteral("OutstandingBox"));
    m_outstandingBox->setStyleSheet(Palette::sheet(QStringLiteral("#OutstandingBox { background: @amber50; border: 1px solid @amber300; border-radius: 10px; }")));
    auto *ob = new QHBoxLayout(m_outstandingBox);
    auto *oc = label(m_outstandingBox, Palette::sheet(QStringLiteral("font-size: 14px; font-weight: 600; color: @amber700;")));
    oc->setText(QStringLiteral("Outstanding Balance"));
    m_outstanding = label(m_outstandingBox, Palette::sheet(QStringLiteral("font-size: 16px; font-weight: 800; color: @amber700;")), QStringLiteral("OutstandingAmount"));
    ob->addWidget(oc);
    ob->addStretch(1);
    ob->addWidget(m_outstanding);
    av->addWidget(m_outstandingBox);
    col->addWidget(amounts);

    auto *linesHead = new QHBoxLayout;
    auto *lt = label(content, Palette::sheet(QStringLiteral("font-size: 16px; font-weight: 700; color: @slate800;")));
    lt->setText(QStringLiteral("Line Items"));
    m_lineCount = label(content, Palette::sheet(QStringLiteral("font-size: 11px; font-weight: 600; color: @navy; background: @indigo100; border-radius: 8px; padding: 2px 8px;")),
                        QStringLiteral("LineCount"));
    linesHead->addWidget(lt);
    linesHead->addWidget(m_lineCount);
    linesHead->addStretch(1);
    col->addLayout(linesHead);

    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("LineTable"));
    m_table->setModel(m_lines);
    m_table->setItemDelegateForColumn(InvoiceLinesModel::Uom, new UomChipDelegate(m_table));
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->setWordWrap(true);
    // Both bars are off because the surrounding scroll area moves the panel as a whole. This
    // relies on showInvoice giving the table the height of all its rows; with less, the last rows
    // would be cut off with no bar to reach them.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setShowGrid(false);
    auto *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the line above, which sets the mode of all columns. The item column then takes
    // the width the others leave, and its text wraps within it.
    header->setSectionResizeMode(InvoiceLinesModel::Item, QHeaderView::Stretch);
    m_table->setStyleSheet(Palette::sheet(QStringLiteral("QTableView { font-family: Inter; font-size: 13px; background: white; alternate-background-color: @slate50;"
                                          " border: 1px solid @slate200; border-radius: 10px; color: @slate800; }"
                                          "QHeaderView::section { font-family: Inter; font-size: 11px; font-weight: 700; color: @slate500;"
                                          " background: @slate100; border: none; padding: 8px; }")));
    col->addWidget(m_table);
    m_noItems = label(content, Palette::sheet(QStringLiteral("font-size: 13px; color: @slate500; padding: 16px;")), QStringLiteral("NoItemsFound"));
    static_cast<QLabel *>(m_noItems)->setText(QStringLiteral("No items found"));
    col->addWidget(m_noItems, 0, Qt::AlignHCenter);
    col->addStretch(1);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll);

    m_pay->setObjectName(QStringLiteral("PayButton"));
    m_pay->setCursor(Qt::PointingHandCursor);
    m_pay->setIcon(Icons::icon(Icons::Glyph::Wallet, 18, Qt::white));
    m_pay->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { background: @amber500; color: white; border: none; border-radius: 22px;"
                                        " padding: 12px 22px; font-family: Inter; font-size: 14px; font-weight: 700; }"
                                        "QPushButton:hover { background: @amber600; }")));
    m_pay->hide();
    connect(m_pay, &QPushButton::clicked, this, &PurchaseInvoiceDetail::payRequested);
    // Comes last because it needs the stack's pages and the pay button to exist; it leaves page 0
    // showing.
    showInvoice(std::nullopt);
}

// May be called any number of times. A call with an invoice overwrites each text, so a field
// missing from the new record shows blank or a fallback and not the value of the invoice before.
void PurchaseInvoiceDetail::showInvoice(const std::optional<PurchaseInvoiceRecord> &invoice)
{
    // The pay button stands outside the stack, so changing the page does not hide it; it needs its
    // own call. The other widgets keep their old texts on the hidden page until the next invoice.
    if (!invoice) {
        m_stack->setCurrentIndex(0);
        m_pay->hide();
        return;
    }
    const PurchaseInvoiceRecord &inv = *invoice;
    const double outstanding = PurchaseInvoice::outstanding(inv);
    const bool paid = PurchaseInvoice::isPaid(inv);
    // Both tests count: an invoice with 500 outstanding that isPaid accepts does not owe, nor does
    // an unpaid one with 0 or less outstanding. This one flag drives the colour of the due date,
    // the outstanding box and the pay button, so the three agree.
    const bool owes = outstanding > 0 && !paid;
    m_name->setText(textOf(inv, "invoice_name"));
    const QString supplier = textOf(inv, "supplier_name");
    // Only an absent or null supplier becomes Unknown; a name that is present but empty is shown
    // empty. The text alone cannot tell the two apart, as textOf gives an empty string for both,
    // hence the look at the field itself.
    m_supplier->setText(inv.contains(QLatin1String("supplier_name")) && !inv.value(QLatin1String("supplier_name")).isNull() ? supplier
                                                                                                                            : QStringLiteral("Unknown"));
    const QString posted = textOf(inv, "posting_date");
    const QJsonValue dueValue = inv.value(QLatin1String("due_date"));
    // The posting date stands in for an absent or null due date, and both labels then show the
    // same day.
    const QString due = dueValue.isUndefined() || dueValue.isNull() ? posted : Json::text(dueValue);
    m_posted->setText(QStringLiteral("Posted: ") + PurchaseInvoice::formatDate(posted));
    m_due->setText(QStringLiteral("Due: ") + PurchaseInvoice::formatDate(due));
    m_due->setStyleSheet(QStringLiteral("font-family: Inter; background: transparent; font-size: 13px; color: %1;")
                             .arg(owes ? Palette::sheet(QStringLiteral("@amber600")) : Palette::sheet(QStringLiteral("@slate500"))));
    m_status->setText(textOf(inv, "status").toUpper());
    // The colour follows the paid flag and not the status text: green when paid, red for any other
    // state.
    m_status->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 700; border-radius: 10px; padding: 4px 10px;"
                                           " color: %1; background: %2;")
                                .arg(paid ? Palette::sheet(QStringLiteral("@green600")) : Palette::sheet(QStringLiteral("@red600")),
                                     paid ? Palette::sheet(QStringLiteral("@green100")) : Palette::sheet(QStringLiteral("@red100"))));
    m_total->setText(Cents::ugx(Json::number(inv.value(QLatin1String("grand_total")))));
    const double paidAmount = Json::number(inv.value(QLatin1String("paid_amount")));
    m_paidRow->setVisible(paidAmount > 0);
    m_paid->setText(Cents::ugx(paidAmount));
    m_outstandingBox->setVisible(owes);
    m_outstanding->setText(Cents::ugx(outstanding));

    // An absent field, or one that is not an array, gives an empty array here, and the notice
    // below then takes the place of the table.
    const QJsonArray lines = inv.value(QLatin1String("items")).toArray();
    m_lines->setLines(lines);
    m_lineCount->setText(Counted::of(lines.size(), QStringLiteral("item"), QStringLiteral("items")));
    m_table->setVisible(!lines.isEmpty());
    m_noItems->setVisible(lines.isEmpty());
    // The rows are fitted to their wrapped text first, since the sum below reads those heights.
    // With a header of 32 pixels and rows of 30 and 46, the table is fixed at 32 + 4 + 30 + 46 =
    // 112.
    m_table->resizeRowsToContents();
    int h = m_table->horizontalHeader()->height() + 4;
    for (int r = 0; r < m_lines->rowCount(); ++r)
        h += m_table->rowHeight(r);
    m_table->setFixedHeight(h);

    m_pay->setVisible(owes);
    m_pay->setText(QStringLiteral("Pay ") + Cents::ugx(outstanding));
    // Needed when the call before had no invoice and left page 0 in front.
    m_stack->setCurrentIndex(1);
}
