#pragma once

#include "core/reports/ItemwiseSales.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class ItemwiseReport;
class ItemwiseSalesModel;
class ItemwiseSortBar;
class QAbstractItemModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The item-wise report's content: header with the period, filter bar
// (user drop-down in the team view, search, "Clear All"), a sortable column
// bar and the rows, each opening into its per-user breakdown. Read-only.
class ItemwiseReportPopupContent : public QWidget
{
    Q_OBJECT
public:
    ItemwiseReportPopupContent(std::optional<QList<QJsonObject>> users, QDateTime periodEnd,
                               QList<QJsonObject> invoices, bool teamView, QDateTime periodStart,
                               QWidget *parent = nullptr);
    ~ItemwiseReportPopupContent() override;

    enum class Body { Loading, Error, Rows, Empty };

    ItemwiseReport &report() const { return *m_report; }
    ItemwiseSalesModel *model() const { return m_model; }
    Body bodyState() const;
    QString periodText() const;
    bool filterTagShown() const;
    QString errorText() const;
    QString emptyTitle() const;
    QComboBox *userFilter() const { return m_users; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QToolButton *closeButton() const { return m_close; }
    ItemwiseSortBar *sortBar() const { return m_sortBar; }
    QListView *rowsView() const { return m_view; }

Q_SIGNALS:
    void closeRequested();

private:
    void buildHeader();
    void buildFilterBar();
    void redraw();

    ItemwiseReport *m_report;
    ItemwiseSalesModel *m_model;
    QLabel *m_period = nullptr;
    QLabel *m_filterTag = nullptr;
    QToolButton *m_close = nullptr;
    QComboBox *m_users = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clearAll = nullptr;
    ItemwiseSortBar *m_sortBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QListView *m_view = nullptr;
};

// The column titles of the table; a click on a sortable title sorts by it.
class ItemwiseSortBar : public QWidget
{
    Q_OBJECT
public:
    ItemwiseSortBar(ItemwiseReport &report, const QAbstractItemModel &model, QWidget *parent = nullptr);
    // The centre of a model column's title (for clicks).
    QPoint titleCentre(int modelColumn) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ItemwiseReport &m_report;
    const QAbstractItemModel &m_model;
};
