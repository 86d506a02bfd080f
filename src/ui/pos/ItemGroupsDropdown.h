#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QAbstractButton>
#include <QHash>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class QPushButton;

// The item-group filter: a button naming the chosen group that opens the
// "Browse Categories" picker. The choice takes effect only through
// categoryChanged(); the button shows whatever group the page passes back.
class ItemGroupsDropdown : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ItemGroupsDropdown(QWidget *parent = nullptr);

    void setCategories(const QStringList &categories);
    void setSelectedCategory(const std::optional<QString> &category);
    void setWideLayout(bool wide);
    void setCategoryCounts(const QHash<QString, int> &counts);

    std::optional<QString> selectedCategory() const { return m_selected; }
    bool isWideLayout() const { return m_wide; }
    QString caption() const;
    QString label() const;

    // Opens the picker over the window (a tap does the same).
    class CategoryPickerDialog *showModernCategoryPicker();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The chosen group, or none for all items; once per choice.
    void categoryChanged(const std::optional<QString> &category);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_categories;
    std::optional<QString> m_selected;
    bool m_wide = false;
    QHash<QString, int> m_counts;
    QVariantAnimation *m_scale;
};

// "Browse Categories": a searchable list of the groups as cards, headed by
// "All Items". A tap outside, the close button and "Cancel" choose nothing.
class CategoryPickerDialog : public BarrierDialog
{
    Q_OBJECT
public:
    CategoryPickerDialog(QWidget *anchor, QStringList categories, std::optional<QString> selected,
                         QHash<QString, int> counts);

    void filterCategories(const QString &query);
    const QStringList &filteredCategories() const { return m_filtered; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *groupsChip() const { return m_groupsChip; }
    QLabel *itemsChip() const { return m_itemsChip; }
    // The cards in order ("All Items" first while any group shows).
    QList<QAbstractButton *> cards() const { return m_cards; }
    QWidget *emptyState() const { return m_empty; }
    QPushButton *clearFilterButton() const { return m_clearFilter; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void chosen(const std::optional<QString> &category);

private:
    void rebuildCards();
    void choose(const std::optional<QString> &category);

    QStringList m_categories;
    std::optional<QString> m_selected;
    QHash<QString, int> m_counts;
    QStringList m_filtered;
    QString m_searchQuery;

    QLineEdit *m_search;
    QToolButton *m_clearSearch;
    QLabel *m_groupsChip;
    QLabel *m_itemsChip;
    QScrollArea *m_scroll;
    QWidget *m_cardHost;
    QVBoxLayout *m_cardLayout;
    QWidget *m_empty;
    QList<QAbstractButton *> m_cards;
    QPushButton *m_clearFilter = nullptr;
    QPushButton *m_cancel = nullptr;
};
