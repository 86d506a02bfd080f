#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestStyle.h"
#include "core/transfers/MaterialTransfer.h"

#include <QList>
#include <QPair>
#include <QString>

class QLabel;
class QPushButton;

// The details of one transfer over the viewer: its information rows and one
// card per line. Closing it leaves the viewer as it was.
class MaterialTransferDetailsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    MaterialTransferDetailsDialog(QWidget *viewer, const MaterialTransfer &transfer, const MaterialRequestColors &colors);

    // The information rows as label and value, in order.
    const QList<QPair<QString, QString>> &infoRows() const { return m_info; }
    QString itemsHeading() const;
    // Per line card: its texts top to bottom (code, name when it differs,
    // "CC: ..." when there is one) and the quantity box ("2", "NOS").
    const QList<QStringList> &lineTexts() const { return m_lines; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *footerCloseButton() const { return m_footerClose; }

private:
    void buildInfoRow(QWidget *box, const QString &label, const QString &value);
    void buildInfoRowWithIcon(QWidget *box, const QString &label, const QString &value, const QColor &iconColor,
                              const QColor &valueColor);

    MaterialTransfer m_transfer;
    MaterialRequestColors m_colors;
    QList<QPair<QString, QString>> m_info;
    QList<QStringList> m_lines;
    QLabel *m_heading = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_footerClose = nullptr;
};
