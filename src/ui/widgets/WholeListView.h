#pragma once

#include <QListView>

// A list as tall as all its rows, for a page that scrolls as a whole with the
// list in it: the list never scrolls by itself, so a wheel over it scrolls the
// page, and however small the window its cards are seen whole. Hidden (as the
// other page of a stack) it takes no height. Rows are as wide as the list.
class WholeListView : public QListView
{
    Q_OBJECT
public:
    explicit WholeListView(QWidget *parent = nullptr);

    void doItemsLayout() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fitHeight();
};
