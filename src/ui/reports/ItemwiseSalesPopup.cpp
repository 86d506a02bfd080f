/*
 * Puts the report content into a dialog card and offers a coroutine that shows it and waits until
 * it is closed. The data is moved through the popup into the content, and the content's close
 * request comes back as a rejected dialog, which lets the waiting coroutine go on and delete the
 * popup.
 */
#include "ui/reports/ItemwiseSalesPopup.h"

#include "ui/reports/ItemwiseSalesContent.h"
#include "ui/widgets/DialogAwait.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

ItemwiseReportPopup::ItemwiseReportPopup(QWidget *context, std::optional<QList<QJsonObject>> users, QDateTime periodEnd,
                                         QList<QJsonObject> invoices, bool teamView, QDateTime periodStart)
    : ReportDialog(context, kCardWidth)
    , m_content(new ItemwiseReportPopupContent(std::move(users), std::move(periodEnd), std::move(invoices), teamView,
                                               std::move(periodStart), card()))
{
    setObjectName(QStringLiteral("ItemwiseReportPopup"));
    setWindowTitle(QStringLiteral("Item-wise Sales Report"));
    body()->addWidget(m_content);
    connect(m_content, &ItemwiseReportPopupContent::closeRequested, this, &QDialog::reject);
}

ItemwiseReportPopup::~ItemwiseReportPopup() = default;

QCoro::Task<> showItemwiseReportPopup(QWidget *context, AppContext &, std::optional<QList<QJsonObject>> users,
                                      QDateTime periodEnd, QList<QJsonObject> invoices, bool teamView,
                                      QDateTime periodStart)
{
    auto *popup = new ItemwiseReportPopup(context, std::move(users), std::move(periodEnd), std::move(invoices),
                                          teamView, std::move(periodStart));
    // Becomes null if the popup is destroyed during the wait, so the code after it does not touch
    // a dead object.
    QPointer<ItemwiseReportPopup> guard(popup);
    // open() returns at once; the waiting happens in the co_await below.
    popup->open();
    const int result = co_await awaitDialog(popup);
    Q_UNUSED(result);
    if (guard)
        guard->deleteLater();
}
