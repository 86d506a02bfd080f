#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SalesWorkspace;

// One status chip: icon, label and a count badge; filled with its colour
// while selected.
class WorkspaceStatusChip : public QAbstractButton
{
    Q_OBJECT
public:
    WorkspaceStatusChip(const QString &status, QWidget *parent = nullptr);
    QString status() const { return m_status; }
    // The badge: shown for a count above 0, and on "All" always.
    bool showsBadge() const;
    int count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    void setState(int count, bool selected);
    QSize sizeHint() const override;

    // The chip colours of the status filter (slate for any other text).
    static QColor chipColor(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    int m_count = 0;
    bool m_selected = false;
};

// One line of the status breakdown: the status, "n invoices", its amount,
// its share of the invoice count and a bar filled to that share.
class WorkspaceBreakdownRow : public QWidget
{
    Q_OBJECT
public:
    WorkspaceBreakdownRow(const QString &status, int count, double amount, int invoiceCount, QWidget *parent = nullptr);
    QString status() const { return m_status; }
    QString countText() const;  // "3 invoices"
    QString amountText() const; // "UGX 1,500"
    QString shareText() const;  // "42.9%"
    double share() const { return m_share; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    int m_count;
    double m_amount;
    double m_share;
};

// The status card of the wide layout: the title with the "Backdated" toggle,
// the status chips, and the status breakdown while there is one to show.
class WorkspaceStatusSection : public QFrame
{
    Q_OBJECT
public:
    explicit WorkspaceStatusSection(SalesWorkspace &ws, QWidget *parent = nullptr);
    void redraw();

    WorkspaceStatusChip *chip(const QString &status) const;
    QPushButton *backdatedToggle() const { return m_backdated; }
    QWidget *breakdown() const { return m_breakdown; }
    QList<WorkspaceBreakdownRow *> breakdownRows() const;

private:
    SalesWorkspace &m_ws;
    QPushButton *m_backdated;
    QList<WorkspaceStatusChip *> m_chips;
    QWidget *m_breakdown;
    QLabel *m_breakdownTotal;
    QVBoxLayout *m_rows;
};
