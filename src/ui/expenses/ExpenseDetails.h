#pragma once

#include "core/expenses/PostedExpense.h"

#include <QWidget>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

// The content that shows one posted claim: in the details pane of the wide
// layout (header, "Basic Information", "Expense Items (n)", "Print Expense"),
// or in the slide-in panel (header with a close button, "Total Amount",
// "Basic Information", "Items (n)", and a "Print" footer).
class ExpenseDetailsView : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Pane, Panel };
    ExpenseDetailsView(Mode mode, QWidget *parent = nullptr);

    void setExpense(const PostedExpense &expense);
    const std::optional<PostedExpense> &expense() const { return m_expense; }

Q_SIGNALS:
    void printRequested(const PostedExpense &expense);
    void closeRequested();

private:
    QWidget *buildDetailSection(const QList<QWidget *> &children, const QPixmap &icon, const QString &title, QWidget *parent);
    QWidget *buildDetailRow(const QString &label, const QString &value, QWidget *parent);
    QWidget *buildExpenseItemCard(const QJsonValue &item, int index, QWidget *parent);

    Mode m_mode;
    std::optional<PostedExpense> m_expense;
    QVBoxLayout *m_layout;
};

// The slide-in detail panel over the whole sheet: a black scrim at 50 % that
// takes every press, and the panel at its right edge (600 wide when the window
// is at least 1200 wide, else 450; 12 from every edge) sliding in from its own
// width to the right in 300 ms.
class ExpenseDetailOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseDetailOverlay(QWidget *sheet);

    void setWindowWidth(int width);
    int panelWidth() const;
    ExpenseDetailsView *details() const { return m_details; }

    // Shows the claim and slides the panel in.
    void slideIn(const PostedExpense &expense);
    // Slides the panel out; `hidden` is emitted when it is out of sight.
    void slideOut();

Q_SIGNALS:
    void hidden();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_sheet;
    QWidget *m_frame;
    ExpenseDetailsView *m_details;
    QVariantAnimation *m_slide;
    int m_windowWidth = 0;
    double m_offset = 1.0; // in panel widths
};
