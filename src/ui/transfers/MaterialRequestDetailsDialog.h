#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestScreens.h"

#include <QStyledItemDelegate>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

// Paints one line of a request in the details: item code, the item name when
// it differs, the "WH: " and "CC: " tags, and the whole quantity with its unit.
class MaterialRequestLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MaterialRequestLineDelegate(QList<MaterialRequestLine> lines, MaterialRequestColors colors,
                                QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The item name shown under the code; empty when it equals the code.
    static QString subtitle(const MaterialRequestLine &line);
    static QString warehouseTag(const MaterialRequestLine &line) { return QStringLiteral("WH: ") + line.warehouse; }
    static QString costCenterTag(const MaterialRequestLine &line) { return QStringLiteral("CC: ") + line.costCenter; }

private:
    const QList<MaterialRequestLine> m_lines;
    MaterialRequestColors m_colors;
};

// The whole request at a glance, with the actions its status allows: Approve
// and Stop side by side, Stop alone, or none. A tap outside closes it.
class MaterialRequestDetailsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    // `reload` runs after a successful approve or stop (the viewer's refresh).
    MaterialRequestDetailsDialog(QWidget *anchor, MaterialRequestScreenContext ctx, MaterialRequest request,
                                 std::function<void()> reload);

    const MaterialRequest &request() const { return m_request; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *stopButton() const { return m_stop; }
    QListView *lines() const { return m_lines; }
    // The value label of a summary row ("Request #", "Total Quantity", …).
    QLabel *infoValue(const QString &label) const;

    // Only an administrator approves or stops a request.
    bool mayAct() const;
    void showApproveDialog();
    void showStopDialog();

private:
    QWidget *buildInfoRow(const QString &label, const QString &value, const QColor &color, QWidget *parent);
    MaterialRequestActionDone actionDone();

    MaterialRequestScreenContext m_ctx;
    MaterialRequest m_request;
    std::function<void()> m_reload;
    QStringListModel *m_lineModel = nullptr;
    QListView *m_lines = nullptr;
    QPushButton *m_approve = nullptr;
    QPushButton *m_stop = nullptr;
    QHash<QString, QLabel *> m_infoValues;
};
