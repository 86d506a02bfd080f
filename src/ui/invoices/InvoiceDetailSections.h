#pragma once

#include "core/sales/InvoiceFigures.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

class QColor;
class QLabel;
class QWidget;

// The parts of the invoice detail popup, each built from the working copy of
// the invoice, its returns and its fiscal data. The popup keeps showing the
// values it was opened with, so the parts are built once (and again only
// after a return, from the invoice as reloaded).
namespace InvoiceDetail {

// What the signed-in user may do with the invoice.
struct Flags
{
    bool owner = false; // made by the signed-in user, or credited to them
    bool isReturn = false;
    bool hasReturns = false;
    bool refundDue = false;
    bool canVoid = false;
    bool canReturn = false;
    bool canPay = false;
};
Flags flags(const QJsonObject &invoice, const QList<QJsonObject> &returns, const QString &currentUserEmail);

// "dd MMM yyyy" of a date or date-time text; empty when it cannot be read.
QString dateText(const QJsonValue &value);
// "UGX " and the amount.
QString money(const QJsonValue &value);
QString money(double value);

QWidget *buildHeader(const QJsonObject &invoice, const InvoiceFigures::EfrisData &efris, QWidget *parent);
QWidget *buildSummary(const QJsonObject &invoice, const QList<QJsonObject> &returns,
                      const InvoiceFigures::EfrisData &efris, QWidget *parent);
// Nothing when the invoice's `items` is not a list.
QWidget *buildItems(const QJsonObject &invoice, QWidget *parent);
// Nothing without returns.
QWidget *buildReturns(const QList<QJsonObject> &returns, QWidget *parent);
// Nothing without payments; a tap on a line hands over its record.
QWidget *buildPayments(const QJsonObject &invoice, const std::function<void(const QJsonObject &)> &onTap,
                       QWidget *parent);
QWidget *buildQuickInfo(const QJsonObject &invoice, const QList<QJsonObject> &returns, QWidget *parent);
// Nothing when the invoice is not fiscal.
QWidget *buildEfrisInfo(const QJsonObject &invoice, const InvoiceFigures::EfrisData &efris, QWidget *parent);

// Shared small pieces. Labels are plain text: server texts are never mark-up.
QLabel *textLabel(const QString &text, int px, int weight, const QColor &color, QWidget *parent);
QWidget *card(const QString &title, QWidget *parent, QWidget **titleRow = nullptr);
QString filledStyle(const QColor &fill);

} // namespace InvoiceDetail
