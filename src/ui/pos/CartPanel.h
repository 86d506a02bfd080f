#pragma once

#include <QWidget>

class CartListModel;
class PosState;
class QLabel;
class QListView;
class QPushButton;

// The cart lines with one unit more / less, remove and "Clear All", and the
// cart total. "Clear All" asks first: the screen answers clearAllRequested().
class CartPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CartPanel(PosState &state, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QLabel *totalLabel() const { return m_total; }
    QPushButton *increaseButton() const { return m_increase; }
    QPushButton *decreaseButton() const { return m_decrease; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *clearAllButton() const { return m_clearAll; }

Q_SIGNALS:
    void clearAllRequested();

private:
    int currentLine() const;
    void applyToCurrentLine(bool (PosState::*op)(int));
    void refresh();

    PosState &m_state;
    CartListModel *m_model;
    QListView *m_list;
    QLabel *m_total;
    QPushButton *m_increase;
    QPushButton *m_decrease;
    QPushButton *m_remove;
    QPushButton *m_clearAll;
    int m_keepRow = -1;
};
