#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows, wrapping as the width needs (the feature pills).
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~FlowLayout() override;

    // Rows that do not fit in the height given are left out whole (and the
    // layout asks for no minimum height), rather than drawn cut through.
    void setDropRowsThatDoNotFit(bool drop) { m_dropRows = drop; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // A layout that drops rows takes the height it is given instead.
    bool hasHeightForWidth() const override { return !m_dropRows; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
    bool m_dropRows = false;
};
