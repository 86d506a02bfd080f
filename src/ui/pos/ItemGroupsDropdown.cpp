#include "ui/pos/ItemGroupsDropdown.h"
#include "ui/widgets/LayerArea.h"

#include "core/pos/PosLayoutRules.h"
#include "ui/style/Fonts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"
#include "ui/style/AppStyle.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
const QColor kNavy(Palette::navy);
const QColor kNavyLight(Palette::navyLight);
const QColor kGreen(Palette::green);
const QColor kRed(Palette::red);

Icons::Glyph glyphOf(PosLayout::CategoryIcon icon)
{
    return Icons::forCategory(icon);
}
constexpr Icons::Glyph kAllItemsGlyph = Icons::Glyph::Grid;

// One card of the picker: gradient badge, name, count pill, description,
// check mark or arrow.
class CategoryCard : public QAbstractButton
{
public:
    CategoryCard(QString name, QString description, QColor colour, Icons::Glyph glyph, int count, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(std::move(name))
        , m_description(std::move(description))
        , m_colour(colour)
        , m_glyph(glyph)
        , m_count(count)
        , m_selected(selected)
    {
        setText(m_name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(84);
        setProperty("selectedCard", selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QColor tint = m_colour;
        tint.setAlphaF(0.08);
        p.setBrush(m_selected ? tint : QColor(Qt::white));
        p.setPen(m_selected ? QPen(m_colour, 2) : QPen(QColor(Palette::slate200), 1.5));
        p.drawRoundedRect(r, 14, 14);

        const QRectF badge(r.left() + 14, r.center().y() - 28, 56, 56);
        QLinearGradient g(badge.topLeft(), badge.bottomRight());
        g.setColorAt(0, m_colour);
        g.setColorAt(1, m_colour.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(badge, 12, 12);
        Icons::paint(p, m_glyph, badge.adjusted(14, 14, -14, -14), Qt::white);

        const qreal x = badge.right() + 14;
        const qreal right = r.right() - 48;
        QFont nf = Fonts::poppins(15, QFont::Bold);
        p.setFont(nf);
        p.setPen(m_selected ? m_colour : QColor(Palette::slate900));
        const QString count = PosLayout::formatCount(m_count);
        QFont cf = Fonts::poppins(11, QFont::DemiBold);
        const qreal pillWidth = QFontMetricsF(cf).horizontalAdvance(count) + 16;
        const QString name = QFontMetricsF(nf).elidedText(m_name, Qt::ElideRight, right - x - pillWidth - 10);
        const QRectF nameRect(x, r.top() + 14, right - x, 24);
        p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
        const QRectF pill(x + QFontMetricsF(nf).horizontalAdvance(name) + 10, nameRect.top() + 3, pillWidth, 18);
        QColor pillBg = m_colour;
        pillBg.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(pillBg);
        p.drawRoundedRect(pill, 9, 9);
        p.setFont(cf);
        p.setPen(m_colour);
        p.drawText(pill, Qt::AlignCenter, count);

        QFont df = Fonts::poppins(12);
        p.setFont(df);
        p.setPen(QColor(Palette::slate500));
        const QRectF descRect(x, nameRect.bottom() + 4, right - x, 20);
        p.drawText(descRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(df).elidedText(m_description, Qt::ElideRight, descRect.width()));

        const QPointF c(r.right() - 26, r.center().y());
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_colour);
            p.drawEllipse(c, 13, 13);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QList<QPointF>{c + QPointF(-6, 0), c + QPointF(-2, 4), c + QPointF(6, -5)});
        } else {
            p.setPen(QPen(QColor(Palette::slate400), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QList<QPointF>{c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)});
        }
    }

private:
    QString m_name;
    QString m_description;
    QColor m_colour;
    Icons::Glyph m_glyph;
    int m_count;
    bool m_selected;
};

QLabel *infoChip(const QColor &colour, Icons::Glyph glyph, QWidget *parent)
{
    auto *chip = new QLabel(parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setFont(Fonts::poppins(12, QFont::DemiBold));
    chip->setProperty("glyph", static_cast<int>(glyph));
    chip->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,26); color: %4; border-radius: 10px; padding: 3px 10px;")
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue())
                            .arg(colour.name()));
    return chip;
}
} // namespace

// ---------------------------------------------------------------- button

ItemGroupsDropdown::ItemGroupsDropdown(QWidget *parent)
    : QAbstractButton(parent)
    , m_scale(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ItemGroupsDropdown"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(180, 48);
    m_scale->setStartValue(0.95);
    m_scale->setEndValue(1.0);
    m_scale->setDuration(300);
    m_scale->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scale, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_scale->start();
    connect(this, &QAbstractButton::clicked, this, [this] { showModernCategoryPicker(); });
}

void ItemGroupsDropdown::setCategories(const QStringList &categories)
{
    m_categories = categories;
}

void ItemGroupsDropdown::setSelectedCategory(const std::optional<QString> &category)
{
    m_selected = category;
    setToolTip(category ? *category : QString());
    update();
}

void ItemGroupsDropdown::setWideLayout(bool wide)
{
    m_wide = wide;
    setFixedSize(wide ? QSize(220, 52) : QSize(180, 48));
}

void ItemGroupsDropdown::setCategoryCounts(const QHash<QString, int> &counts)
{
    m_counts = counts;
}

QString ItemGroupsDropdown::caption() const
{
    return PosLayout::categoryButtonCaption(m_selected ? &*m_selected : nullptr);
}

QString ItemGroupsDropdown::label() const
{
    return PosLayout::categoryButtonLabel(m_selected ? &*m_selected : nullptr);
}

QSize ItemGroupsDropdown::sizeHint() const
{
    return m_wide ? QSize(220, 52) : QSize(180, 48);
}

void ItemGroupsDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_scale->currentValue().isValid() ? m_scale->currentValue().toDouble() : 1.0;
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);

    const bool chosen = m_selected.has_value();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setBrush(chosen ? Palette::withAlpha(Palette::navy, 20) : QColor(Qt::white));
    p.setPen(chosen ? QPen(kNavy, 1.5) : QPen(QColor(Palette::slate200), 1));
    p.drawRoundedRect(r, 12, 12);

    const qreal side = r.height() - 16;
    const QRectF badge(r.left() + 8, r.top() + 8, side, side);
    QLinearGradient g(badge.topLeft(), badge.bottomRight());
    g.setColorAt(0, chosen ? kNavy : QColor(Palette::slate400));
    g.setColorAt(1, chosen ? kNavyLight : QColor(Palette::slate500));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(badge, 8, 8);
    Icons::paint(p, chosen ? glyphOf(PosLayout::CategoryIcon::Generic) : Icons::Glyph::Menu, badge.adjusted(8, 8, -8, -8),
                 Qt::white);

    const qreal x = badge.right() + 10;
    const qreal right = r.right() - 26;
    p.setFont(Fonts::poppins(9, QFont::DemiBold));
    p.setPen(QColor(Palette::slate500));
    p.drawText(QRectF(x, r.top() + 6, right - x, 14), Qt::AlignLeft | Qt::AlignVCenter, caption());
    QFont lf = Fonts::poppins(m_wide ? 14 : 13, QFont::DemiBold);
    p.setFont(lf);
    p.setPen(chosen ? kNavy : QColor(Palette::slate900));
    p.drawText(QRectF(x, r.top() + 20, right - x, r.height() - 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(lf).elidedText(label(), Qt::ElideRight, right - x));

    // The drop-down mark.
    const QPointF c(r.right() - 14, r.center().y());
    p.setPen(QPen(kNavy, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QList<QPointF>{c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)});
}

CategoryPickerDialog *ItemGroupsDropdown::showModernCategoryPicker()
{
    auto *dialog = new CategoryPickerDialog(this, m_categories, m_selected, m_counts);
    connect(dialog, &CategoryPickerDialog::chosen, this, &ItemGroupsDropdown::categoryChanged);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

// ---------------------------------------------------------------- picker

CategoryPickerDialog::CategoryPickerDialog(QWidget *anchor, QStringList categories, std::optional<QString> selected,
                                           QHash<QString, int> counts)
    : BarrierDialog(anchor, true)
    , m_categories(std::move(categories))
    , m_selected(std::move(selected))
    , m_counts(std::move(counts))
    , m_filtered(m_categories)
{
    setObjectName(QStringLiteral("CategoryPickerDialog"));
    QWidget *host = anchor ? anchor->window() : nullptr;
    const int screenWidth = host ? host->width() : 1024;
    const int screenHeight = host ? LayerArea::of(host).height() : 768;
    setCardWidth(screenWidth > 900 ? 850 : screenWidth - 40);
    card()->setMaximumHeight(static_cast<int>(screenHeight * 0.85));
    card()->setMinimumHeight(std::min(760, static_cast<int>(screenHeight * 0.85)));

    QWidget *c = card();
    auto *header = new QHBoxLayout;
    auto *badge = new QLabel(c);
    badge->setPixmap(Icons::pixmap(glyphOf(PosLayout::CategoryIcon::Generic), 24, Qt::white));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(44, 44);
    badge->setStyleSheet(Palette::sheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 @navy, stop:1 @navyLight);"
                                        " color: white; border-radius: 12px;")));
    auto *titleColumn = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Browse Categories"), c);
    title->setFont(Fonts::poppins(20, QFont::Bold));
    AppStyle::setVariant(title, "tone", "title");
    auto *chips = new QHBoxLayout;
    m_groupsChip = infoChip(kNavy, glyphOf(PosLayout::CategoryIcon::Generic), c);
    m_groupsChip->setObjectName(QStringLiteral("CategoriesChip"));
    m_itemsChip = infoChip(kGreen, kAllItemsGlyph, c);
    m_itemsChip->setObjectName(QStringLiteral("ItemsChip"));
    m_itemsChip->setText(QStringLiteral("%1 Items").arg(PosLayout::totalItemsCount(m_counts)));
    chips->addWidget(m_groupsChip);
    chips->addWidget(m_itemsChip);
    chips->addStretch(1);
    titleColumn->addWidget(title);
    titleColumn->addLayout(chips);
    auto *close = new QToolButton(c);
    close->setObjectName(QStringLiteral("PickerClose"));
    close->setIcon(Icons::icon(Icons::Glyph::Close, 16, QColor(Palette::slate500)));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { border: none; background: @slate100; border-radius: 16px;"
                                        " min-width: 32px; min-height: 32px; font-size: 15px; color: @slate; }")));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(badge);
    header->addSpacing(10);
    header->addLayout(titleColumn, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    body()->addLayout(header);

    m_search = new QLineEdit(c);
    m_search->setObjectName(QStringLiteral("CategorySearch"));
    m_search->setPlaceholderText(QStringLiteral("Search categories..."));
    m_search->setFont(Fonts::poppins(14));
    m_search->setMinimumHeight(44);
    m_search->setTextMargins(30, 0, 30, 0);
    m_search->setStyleSheet(Palette::sheet(QStringLiteral("QLineEdit { background: @slate100; border: 1px solid @slate200; border-radius: 12px;"
                                           " padding: 0 8px; color: @slate900; } QLineEdit:focus { border: 1.5px solid @navy; }")));
    auto *searchRow = new QHBoxLayout(m_search);
    searchRow->setContentsMargins(12, 0, 8, 0);
    auto *searchIcon = new QLabel(m_search);
    searchIcon->setPixmap(Icons::pixmap(Icons::Glyph::Search, 18, QColor(Palette::slate500)));
    searchIcon->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate500; font-size: 18px; background: transparent;")));
    m_clearSearch = new QToolButton(m_search);
    m_clearSearch->setObjectName(QStringLiteral("CategorySearchClear"));
    m_clearSearch->setIcon(Icons::icon(Icons::Glyph::Close, 14, QColor(Palette::slate500)));
    m_clearSearch->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { border: none; color: @slate500; }")));
    m_clearSearch->setCursor(Qt::PointingHandCursor);
    searchRow->addWidget(searchIcon);
    searchRow->addStretch(1);
    searchRow->addWidget(m_clearSearch);
    connect(m_search, &QLineEdit::textChanged, this, &CategoryPickerDialog::filterCategories);
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_search->clear(); });
    body()->addSpacing(6);
    body()->addWidget(m_search);
    body()->addSpacing(6);

    m_scroll = new QScrollArea(c);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardHost = new QWidget(m_scroll);
    m_cardHost->setStyleSheet(QStringLiteral("background: white;"));
    m_cardLayout = new QVBoxLayout(m_cardHost);
    m_cardLayout->setContentsMargins(0, 0, 6, 0);
    m_cardLayout->setSpacing(12);
    m_scroll->setWidget(m_cardHost);
    body()->addWidget(m_scroll, 1);

    m_empty = new QWidget(c);
    m_empty->setObjectName(QStringLiteral("CategoryEmptyState"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    auto *emptyIcon = new QLabel(m_empty);
    emptyIcon->setPixmap(Icons::pixmap(Icons::Glyph::Search, 56, QColor(Palette::slate400)));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setStyleSheet(Palette::sheet(QStringLiteral("color: @slate400; font-size: 56px;")));
    auto *emptyTitle = new QLabel(QStringLiteral("No categories found"), m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setFont(Fonts::poppins(16, QFont::DemiBold));
    auto *emptyHint = new QLabel(QStringLiteral("Try a different search term"), m_empty);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setFont(Fonts::poppins(13));
    AppStyle::setVariant(emptyHint, "tone", "hint");
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyHint);
    emptyLayout->addStretch(1);
    body()->addWidget(m_empty, 1);

    if (m_selected) {
        auto *footer = new QHBoxLayout;
        m_clearFilter = new QPushButton(Icons::icon(Icons::Glyph::Close, 14, Qt::white), QStringLiteral("Clear Filter"), c);
        m_clearFilter->setObjectName(QStringLiteral("ClearFilter"));
        m_clearFilter->setFont(Fonts::poppins(14, QFont::DemiBold));
        m_clearFilter->setCursor(Qt::PointingHandCursor);
        m_clearFilter->setStyleSheet(Palette::sheet(QStringLiteral(
            "QPushButton { color: white; border: none; border-radius: 12px; padding: 10px 18px;"
            " background: qlineargradient(x1:0,y1:0,x2:1,y2:0, stop:0 @red, stop:1 @darkRed); }")));
        m_cancel = new QPushButton(QStringLiteral("Cancel"), c);
        m_cancel->setObjectName(QStringLiteral("PickerCancel"));
        m_cancel->setFont(Fonts::poppins(14, QFont::DemiBold));
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setStyleSheet(Palette::sheet(QStringLiteral("QPushButton { color: @red; background: transparent; border: none; padding: 10px 18px; }")));
        connect(m_clearFilter, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        footer->addWidget(m_clearFilter, 1);
        footer->addWidget(m_cancel);
        body()->addLayout(footer);
    }
    filterCategories(QString());
}

void CategoryPickerDialog::filterCategories(const QString &query)
{
    m_searchQuery = query;
    m_filtered = PosLayout::filterCategories(m_categories, query);
    m_clearSearch->setVisible(!query.isEmpty());
    m_groupsChip->setText(QStringLiteral("%1 Categories").arg(m_filtered.size()));
    rebuildCards();
}

void CategoryPickerDialog::rebuildCards()
{
    for (QAbstractButton *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    while (QLayoutItem *item = m_cardLayout->takeAt(0))
        delete item;

    const bool none = m_filtered.isEmpty();
    m_scroll->setVisible(!none);
    m_empty->setVisible(none);
    if (none)
        return;
    auto *all = new CategoryCard(QStringLiteral("All Items"), QStringLiteral("View all products across all categories"),
                                 kNavy, kAllItemsGlyph, PosLayout::totalItemsCount(m_counts), !m_selected, m_cardHost);
    connect(all, &QAbstractButton::clicked, this, [this] { choose(std::nullopt); });
    m_cards.append(all);
    for (const QString &name : std::as_const(m_filtered)) {
        auto *card = new CategoryCard(name, PosLayout::categoryDescription(name), Palette::pickerCategoryColour(PosLayout::categoryIndex(name)),
                                      glyphOf(PosLayout::categoryIcon(name)), PosLayout::categoryItemCount(m_counts, name),
                                      m_selected && *m_selected == name, m_cardHost);
        connect(card, &QAbstractButton::clicked, this, [this, name] { choose(name); });
        m_cards.append(card);
    }
    for (QAbstractButton *card : std::as_const(m_cards))
        m_cardLayout->addWidget(card);
    m_cardLayout->addStretch(1);
}

void CategoryPickerDialog::choose(const std::optional<QString> &category)
{
    Q_EMIT chosen(category);
    accept();
}
