#pragma once

#include "ui/pos/CartLineDelegate.h"

#include <QWidget>

class CartListModel;
class PosState;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;

// The cart: a header with the title and the "Clear" entry (the screen puts
// its "Load" entry beside it), the lines with their own one less / one more /
// remove controls, and the subtotal. "Clear" asks first: the screen answers
// clearAllRequested(). A tap on a line outside its controls, or Enter on the
// current line, asks to edit it: lineEditRequested().
class CartPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CartPanel(PosState &state, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    // The subtotal's amount, e.g. "174,000".
    QLabel *totalLabel() const { return m_total; }
    QWidget *subtotalBar() const { return m_subtotalBar; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    // Where a line's control is, in the list's viewport.
    QRect controlRect(int line, CartLineDelegate::Control control) const;
    // Puts a header entry before "Clear".
    void addHeaderButton(QAbstractButton *button);

Q_SIGNALS:
    void clearAllRequested();
    void lineEditRequested(int line);

protected:
    // "+", "-", Delete and Enter act on the current line from the keyboard.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onControl(int line, CartLineDelegate::Control control);
    void refresh();

    PosState &m_state;
    CartListModel *m_model;
    QListView *m_list;
    QLabel *m_total;
    QPushButton *m_clearAll;
    QHBoxLayout *m_header = nullptr;
    QWidget *m_itemsHeading = nullptr;
    QWidget *m_subtotalBar = nullptr;
    QWidget *m_empty = nullptr;
};
