/*
 * Shows one stock record in a stack of two pages: a fixed placeholder, and a scroll area whose
 * content is built anew each time showItem() receives a record. buildDetails() lays out the
 * summary card, the main warehouse card and then either a note or one tile per other warehouse,
 * made by buildWarehouseTile(). Nothing is updated in place, so a changed record has to be passed
 * to showItem() again. Apart from the chips, which carry their own sheets, widgets get their look
 * from the single style sheet set on the panel, matched by object name or by the "variant"
 * property. The ledger button leaves the panel as the viewLedger signal.
 */
#include "ui/inventory/InventoryDetailPanel.h"
#include "core/format/Percent.h"

#include "core/format/Money.h"
#include "ui/inventory/InventoryCards.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The panel's one style sheet: a label's look comes from its "variant", a
// card's from its object name.
QString panelSheet()
{
    struct Variant
    {
        const char *name;
        const char *css;
    };
    // The @ names are resolved by Palette::sheet(). A %1 in an entry stands for the green that
    // panelSheet() fills in at its end, so no other placeholder number than those of that last
    // call may be used here.
    static constexpr Variant kVariants[] = {
        {"emptyTitle", "font-size: 18px; font-weight: 700; color: @slate700;"},
        {"hint", "font-size: 13px; color: @slate400;"},
        {"code", "font-size: 22px; font-weight: 800; color: @slate900;"},
        {"name", "font-size: 14px; color: @slate700;"},
        {"caption", "font-size: 12px; color: @slate500;"},
        {"smallCaption", "font-size: 11px; color: @slate500;"},
        {"heading", "font-size: 14px; font-weight: 700; color: @slate900;"},
        {"totalValue", "font-size: 20px; font-weight: 800; color: %1;"},
        {"totalQuantity", "font-size: 16px; font-weight: 700; color: @navy;"},
        {"mainQuantity", "font-size: 18px; font-weight: 700; color: @navy;"},
        {"mainValue", "font-size: 15px; font-weight: 700; color: %1;"},
        {"bandCaption", "font-size: 12px; color: @sky700;"},
        {"skyQuantity", "font-size: 14px; font-weight: 700; color: @sky;"},
        {"tileTitle", "font-size: 13px; font-weight: 600; color: @slate900;"},
        {"tileValue", "font-size: 12px; font-weight: 600; color: %1;"},
    };
    // The names after # must match the object names given in buildDetails() and
    // buildWarehouseTile(); a widget whose name has no rule here stays unstyled.
    QString css = QStringLiteral(
        "#SummaryCard, #MainWarehouseCard { background: white; border: 1px solid @slate200; border-radius: 14px; }"
        "#SummaryFooter { background: @slate50; border-top: 1px solid @slate200; border-bottom-left-radius: 14px;"
        " border-bottom-right-radius: 14px; }"
        "#NoOtherStock { background: @slate50; border: 1px dashed @slate300; border-radius: 12px; }"
        "#OtherTotalBand { background: @sky/0.08; border-radius: 10px; }"
        "#WarehouseTile { background: white; border: 1px solid @slate200; border-radius: 12px; }"
        "QPushButton#ViewLedgerButton { background: @navy; color: white; border: none; border-radius: 8px;"
        " padding: 7px 14px; font-family: Inter; font-size: 12px; font-weight: 600; }"
        "QPushButton#ViewLedgerButton:hover { background: @navyLight; }"
        "QProgressBar#ShareBar { background: @slate100; border: none; border-radius: 3px; }"
        "QProgressBar#ShareBar::chunk { border-radius: 3px; }"
        "QProgressBar#ShareBar[variant=\"green\"]::chunk { background: %1; }"
        "QProgressBar#ShareBar[variant=\"amber\"]::chunk { background: %2; }");
    // Name and rules are filled in by one arg() call, which does not look at the inserted text
    // again. A %1 inside the rules therefore survives until the final arg().
    for (const Variant &v : kVariants)
        css += QStringLiteral("QLabel[variant=\"%1\"] { font-family: Inter; background: transparent; %2 }")
                   .arg(QLatin1String(v.name), QLatin1String(v.css));
    // Here %1 becomes green and %2 amber, for the value labels and the two share bar variants
    // alike.
    return Palette::sheet(css).arg(InventoryCards::green().name(), InventoryCards::amber().name());
}

// `variant` must be one of the names in kVariants, or the label gets no font or colour from the
// sheet. The text is set as plain, so record data containing markup is shown as typed.
QLabel *text(const QString &t, const char *variant, QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("variant", QLatin1String(variant));
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QFrame *box(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    return f;
}

// A row of chips that wraps onto further rows at `perRow` chips.
QWidget *chipRows(const QList<QLabel *> &chips, QWidget *parent, int perRow = 3)
{
    // Five chips at three per row give rows of three and two: rows start at index 0 and 3, and a
    // stretch follows index 2 and 4 to keep the chips to the left. An empty list gives an empty
    // widget. `perRow` must be above 0, as it is used as a divisor.
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QHBoxLayout *row = nullptr;
    for (int i = 0; i < chips.size(); ++i) {
        if (i % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(6);
            col->addLayout(row);
        }
        chips.at(i)->setParent(w);
        row->addWidget(chips.at(i));
        // A last chip that also fills its row meets both conditions but still adds a single
        // stretch.
        if (i % perRow == perRow - 1 || i == chips.size() - 1)
            row->addStretch(1);
    }
    return w;
}

} // namespace

InventoryDetailPanel::InventoryDetailPanel(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(new QWidget(this))
    , m_scroll(new QScrollArea(this))
{
    // Set on the panel itself, so it also reaches the details that are built later and placed
    // inside the scroll area.
    setStyleSheet(panelSheet());
    auto *col = new QVBoxLayout(m_empty);
    // Together with the stretch after the labels, this centres the placeholder vertically.
    col->addStretch(1);
    auto *icon = new QLabel(m_empty);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Box, 56, QColor(Palette::slate300)));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    col->addWidget(text(QStringLiteral("Select an item"), "emptyTitle",
                        m_empty, QStringLiteral("EmptyDetailTitle")),
                   0, Qt::AlignHCenter);
    col->addWidget(text(QStringLiteral("Choose an item from the list to view details"),
                        "hint", m_empty),
                   0, Qt::AlignHCenter);
    col->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("DetailScroll"));
    // The content follows the width of the viewport. With the horizontal scroll bar switched off,
    // long texts have to wrap to stay readable.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first page added becomes the current one, so the panel opens on the placeholder.
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
}

double InventoryDetailPanel::share(double quantity, double totalQuantity)
{
    // 25 of 200 gives 12.5. The guard avoids a division by zero. The result is not limited to 100:
    // if another warehouse is negative, 30 of a total of 20 gives 150.
    return totalQuantity > 0.0 ? quantity / totalQuantity * 100.0 : 0.0;
}

QList<QPair<QString, double>> InventoryDetailPanel::warehousesByQuantity(const StockItem &item)
{
    // Sorts a copy, so the record keeps its own order.
    QList<QPair<QString, double>> out = item.otherWarehouseStock;
    // The stable sort leaves equal quantities in the record's order: A 5, B 12, C 5 becomes B, A,
    // C.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    return out;
}

void InventoryDetailPanel::showItem(const std::optional<StockItem> &item)
{
    // Only the page changes; the details built last stay in the scroll area, unseen, until the
    // next record replaces them.
    if (!item) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Taken out first because setWidget() would delete the old content at once. deleteLater()
    // waits for the event loop, so showItem() can be called while a signal from the old content,
    // such as its ledger button's click, is still being handled. On the first record there is
    // nothing to take.
    QWidget *old = m_scroll->takeWidget();
    if (old)
        old->deleteLater();
    m_scroll->setWidget(buildDetails(*item));
    m_stack->setCurrentWidget(m_scroll);
}

QWidget *InventoryDetailPanel::buildDetails(const StockItem &item)
{
    // Has no parent yet; the scroll area becomes its owner in showItem(). The widgets made below
    // belong to it directly or through their cards, so they go when it goes.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("DetailContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(14);
    // Judged on item.stock, the figure also shown as main warehouse stock, and not on the total. A
    // record can therefore be marked low or out of stock while other warehouses still hold some.
    const QColor status = InventoryCards::statusColor(StockLevels::status(item.stock));
    const QString quantity = formatQuantity(item.stock, item.stockUom);

    // Summary card.
    auto *summary = box(content, QStringLiteral("SummaryCard"));
    auto *s = new QVBoxLayout(summary);
    // No bottom margin, so that the footer, with its own background and rounded lower corners,
    // ends on the card's lower edge.
    s->setContentsMargins(18, 16, 18, 0);
    s->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *code = text(item.itemCode, "code", summary,
                      QStringLiteral("DetailCode"));
    code->setWordWrap(true);
    top->addWidget(code, 1);
    auto *ledger = new QPushButton(QStringLiteral("View Ledger"), summary);
    ledger->setObjectName(QStringLiteral("ViewLedgerButton"));
    ledger->setCursor(Qt::PointingHandCursor);
    ledger->setIcon(Icons::icon(Icons::Glyph::Ledger, 16, Qt::white));
    // The click comes long after this function has returned, when `item` may no longer exist, so
    // the lambda keeps its own copy of the code.
    const QString itemCode = item.itemCode;
    connect(ledger, &QPushButton::clicked, this, [this, itemCode] { Q_EMIT viewLedger(itemCode); });
    top->addWidget(ledger, 0, Qt::AlignTop);
    s->addLayout(top);
    // A name that only repeats the code is left out, as is a description below that only repeats
    // the name.
    if (!item.itemName.isEmpty() && item.itemName != item.itemCode)
        s->addWidget(text(item.itemName, "name", summary, QStringLiteral("DetailName")));
    if (!item.itemGroup.isEmpty())
        s->addWidget(text(QStringLiteral("Group: ") + item.itemGroup, "caption", summary,
                          QStringLiteral("DetailGroup")));
    if (!item.description.isEmpty() && item.description != item.itemName) {
        auto *d = text(item.description, "caption", summary,
                       QStringLiteral("DetailDescription"));
        d->setWordWrap(true);
        s->addWidget(d);
    }
    auto *badge = InventoryCards::chip(StockLevels::detailBadge(StockLevels::status(item.stock)),
                                       status, summary);
    badge->setObjectName(QStringLiteral("StatusBadge"));
    s->addWidget(badge);

    // Quantity and price are always there and the other three chips depend on the record, so there
    // are two to five chips, on at most two rows.
    QList<QLabel *> chips;
    chips << InventoryCards::chip(quantity, InventoryCards::navy(), summary);
    // The price is per stock unit: 2500 with the unit "Box" reads "UGX 2,500/Box".
    chips << InventoryCards::chip(InventoryCards::money(item.price) + u'/' + item.stockUom, InventoryCards::green(), summary);
    // A valuation rate of zero or below gets no cost chip.
    if (item.valuationRate > 0.0)
        chips << InventoryCards::chip(QStringLiteral("Cost: ") + InventoryCards::money(item.valuationRate),
                                      QColor(Palette::slate500), summary);
    if (!item.otherWarehouseStock.isEmpty())
        chips << InventoryCards::chip(QStringLiteral("+%1 warehouses").arg(item.otherWarehouseStock.size()),
                                      InventoryCards::blue(), summary);
    if (!item.uomDetails.isEmpty())
        chips << InventoryCards::chip(QStringLiteral("%1 UOMs").arg(item.uomDetails.size()), InventoryCards::navy(), summary);
    // The property tells these chips from the status badge, which is also made by chip() but is
    // not marked.
    for (QLabel *c : chips)
        c->setProperty("infoChip", true);
    s->addWidget(chipRows(chips, summary));

    auto *footer = box(summary, QStringLiteral("SummaryFooter"));
    auto *f = new QHBoxLayout(footer);
    f->setContentsMargins(0, 10, 0, 12);
    auto *left = new QVBoxLayout;
    left->addWidget(text(QStringLiteral("Selling Value (Total)"), "smallCaption", footer));
    // The record supplies whole cents, so the amount is written without another conversion from a
    // floating-point value.
    left->addWidget(text(InventoryCards::moneyCents(item.totalSellingValueCents()),
                         "totalValue",
                         footer, QStringLiteral("TotalSellingValue")));
    f->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(text(QStringLiteral("Total Quantity"), "smallCaption", footer), 0,
                     Qt::AlignRight);
    right->addWidget(text(formatQuantity(item.totalQuantity(), item.stockUom),
                          "totalQuantity", footer,
                          QStringLiteral("TotalQuantity")),
                     0, Qt::AlignRight);
    f->addLayout(right);
    s->addWidget(footer);
    col->addWidget(summary);

    // Main warehouse.
    auto *main = box(content, QStringLiteral("MainWarehouseCard"));
    auto *m = new QVBoxLayout(main);
    m->setContentsMargins(18, 14, 18, 14);
    m->addWidget(text(QStringLiteral("Main Warehouse Stock"), "heading", main));
    auto *mr = new QHBoxLayout;
    mr->addWidget(text(quantity, "mainQuantity", main,
                       QStringLiteral("MainQuantity")));
    mr->addStretch(1);
    mr->addWidget(text(InventoryCards::moneyCents(item.mainValueCents()),
                       "mainValue", main,
                       QStringLiteral("MainValue")));
    m->addLayout(mr);
    col->addWidget(main);

    // Other warehouses.
    if (item.otherWarehouseStock.isEmpty()) {
        // Stands in for the heading, the total band and the tiles when the record lists no other
        // warehouse.
        auto *none = box(content, QStringLiteral("NoOtherStock"));
        auto *n = new QVBoxLayout(none);
        n->setContentsMargins(16, 18, 16, 18);
        n->addWidget(text(QStringLiteral("No stock in other warehouses"), "hint", none),
                     0, Qt::AlignCenter);
        col->addWidget(none);
    } else {
        auto *head = new QHBoxLayout;
        head->addWidget(text(QStringLiteral("Other Warehouse Stock"), "heading", content));
        head->addStretch(1);
        // Counts the listed warehouses, whatever quantity each of them holds.
        auto *locations = InventoryCards::chip(QStringLiteral("%1 locations").arg(item.otherWarehouseStock.size()),
                                               InventoryCards::blue(), content);
        locations->setObjectName(QStringLiteral("LocationsChip"));
        head->addWidget(locations);
        col->addLayout(head);

        auto *band = box(content, QStringLiteral("OtherTotalBand"));
        auto *b = new QHBoxLayout(band);
        b->setContentsMargins(14, 10, 14, 10);
        b->addWidget(text(QStringLiteral("Total from other warehouses"), "bandCaption", band));
        b->addStretch(1);
        b->addWidget(text(formatQuantity(item.otherWarehouseTotal(), item.stockUom),
                          "skyQuantity", band, QStringLiteral("OtherTotal")));
        col->addWidget(band);
        // The tiles run from the largest quantity to the smallest.
        for (const auto &w : warehousesByQuantity(item))
            col->addWidget(buildWarehouseTile(w.first, w.second, item, content));
    }
    // Takes up the spare height of a tall panel, so that the cards are not stretched.
    col->addStretch(1);
    return content;
}

QWidget *InventoryDetailPanel::buildWarehouseTile(const QString &name, double quantity, const StockItem &item, QWidget *parent)
{
    // The limit belongs to the upper side: 10 is green, 9.5 is amber. The share bar below repeats
    // this test, so both must change together for chip and bar to agree.
    const QColor tagColor = quantity >= 10.0 ? InventoryCards::green() : InventoryCards::amber();
    auto *tile = box(parent, QStringLiteral("WarehouseTile"));
    tile->setProperty("warehouse", name);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *title = text(name, "tileTitle", tile, QStringLiteral("WarehouseName"));
    title->setWordWrap(true);
    // Limits a wrapped name to two lines of the label's current font plus 4 px, so that a long
    // name cannot make its tile much taller than the rest. A line spacing of 16 gives 36.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 4);
    left->addWidget(title);
    left->addWidget(InventoryCards::chip(QStringLiteral("In Stock"), tagColor, tile), 0, Qt::AlignLeft);
    row->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(text(formatQuantity(quantity, item.stockUom), "skyQuantity",
                          tile, QStringLiteral("WarehouseQuantity")),
                     0, Qt::AlignRight);
    // The value is worked out for this warehouse's quantity alone, at the record's rate.
    right->addWidget(text(InventoryCards::moneyCents(item.valueCents(quantity)),
                          "tileValue", tile),
                     0, Qt::AlignRight);
    row->addLayout(right);
    col->addLayout(row);

    const double pct = share(quantity, item.totalQuantity());
    // A bar is drawn only for a real part of the total. This leaves out 0, which share() also
    // returns for a total of zero or below, a full 100, and the results below 0 or above 100 that
    // negative stock can produce.
    if (pct > 0.0 && pct < 100.0) {
        auto *bar = new QProgressBar(tile);
        bar->setObjectName(QStringLiteral("ShareBar"));
        // The bar counts in tenths of a percent for a finer fill than whole percents: 12.5 sets
        // 125 of 1000. The cast drops what remains, so 33.37 sets 333.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(pct * 10.0));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // Selects the chunk colour from the panel's sheet. It is set while the bar is being built,
        // because a style sheet does not by itself follow a property changed after the widget was
        // styled.
        bar->setProperty("variant", quantity >= 10.0 ? QLatin1String("green") : QLatin1String("amber"));
        auto *barRow = new QHBoxLayout;
        barRow->addWidget(bar, 1);
        barRow->addWidget(text(Percent::text(pct, 1),
                               "smallCaption", tile, QStringLiteral("ShareText")));
        col->addLayout(barRow);
    }
    return tile;
}
