/*
 * Builds the transfer list dialog, which shows the stock transfers of a date range and sums them
 * up in three fixed footer chips. The model owns the range, the loading flag, the last read error
 * and the transfers, and it runs the download itself; the dialog only starts it and redraws on the
 * model's changed signal. Search text goes to the model, which filters, and a click on a row opens
 * that transfer's details. The range label is kept here and must be renewed whenever the range
 * changes.
 */
#include "ui/transfers/ViewMaterialTransfersDialog.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "core/transfers/MaterialTransferListModel.h"
#include "ui/style/Palette.h"
#include "ui/transfers/MaterialTransferCardDelegate.h"
#include "ui/transfers/MaterialRequestScreens.h"
#include "ui/transfers/MaterialTransferDetailsDialog.h"
#include "ui/widgets/DialogAwait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>

// m_cards is built from *m_model, so m_model has to stay declared before it. The model gets the
// current time here, and the range label is then read back from the model, so the two agree from
// the start.
ViewMaterialTransfersDialog::ViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app)
    : MaterialListViewer(context, app, MaterialRequestColors::forWidget(context),
                         Look{QStringLiteral("ViewMaterialTransfersDialog"), QColor(Palette::sky),
                              Icons::Glyph::Warehouse, QStringLiteral("Material Transfers"),
                              QStringLiteral("transfers"), QStringLiteral("Search transfers..."), QStringLiteral("TransferList"),
                              QStringLiteral("No Material Transfers"), QStringLiteral("No transfers match your filters"),
                              QColor(Palette::red), 28})
    , m_service(app.api, MaterialRequestScreens::sessionOf(app), std::move(baseUrl))
    , m_model(new MaterialTransferListModel(app.clock.now(), this))
    , m_cards(new MaterialTransferCardDelegate(*m_model, this))
{
    m_cards->setColors(m_colors);
    m_dateRangeText = rangeText(m_model->startDate(), m_model->endDate());
    // The chips must exist before redraw() runs, as it writes to all three without a null check.
    build(m_model, m_cards, buildFooterChips());

    connect(m_model, &MaterialTransferListModel::changed, this, &ViewMaterialTransfersDialog::redraw);
    connect(searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearchQuery(text);
        m_model->filterTransfers();
    });
    connect(list(), &QListView::clicked, this, [this](const QModelIndex &index) {
        // transferAt() may give null for a row, and such a click does nothing.
        if (const MaterialTransfer *t = m_model->transferAt(index.row()))
            showTransferDetails(*t);
    });
    redraw();
    // The download starts inside the constructor and goes on by itself once the task is dropped;
    // redraw() has already filled the chips for the time until the answer.
    fetchMaterialTransfers();
}

ViewMaterialTransfersDialog::~ViewMaterialTransfersDialog() = default;

QDateTime ViewMaterialTransfersDialog::rangeStart() const
{
    return m_model->startDate();
}

QDateTime ViewMaterialTransfersDialog::rangeEnd() const
{
    return m_model->endDate();
}

QWidget *ViewMaterialTransfersDialog::buildFooterChips()
{
    const MaterialRequestColors &c = m_colors;
    auto *chips = new QWidget(card());
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The chips start without text; redraw() fills them, and unlike labels made anew each time
    // they stay the same objects for the dialog's life.
    m_totalChip = chip({}, c.text, c.inputBg, chips);
    m_itemsChip = chip({}, c.text, c.inputBg, chips);
    m_footerRangeChip = chip({}, c.hint, c.inputBg, chips);
    row->addWidget(m_totalChip);
    row->addWidget(m_itemsChip);
    row->addWidget(m_footerRangeChip);
    row->addStretch(1);
    return chips;
}

QStringList ViewMaterialTransfersDialog::footerChipTexts() const
{
    return {m_totalChip->text(), m_itemsChip->text(), m_footerRangeChip->text()};
}

void ViewMaterialTransfersDialog::redraw()
{
    const QList<MaterialTransfer> &shown = m_model->filteredTransfers();
    // Counts item lines, not quantities, and only of the transfers that pass the filter: two shown
    // transfers with 3 and 5 lines give "Total: 2" and "Items: 8".
    qsizetype lines = 0;
    for (const MaterialTransfer &t : shown)
        lines += t.items.size();
    // Transfers held from an earlier read stay shown after a failed refresh.
    showState(m_model->isLoading(), m_model->readError(), m_model->transfers().size(), shown.size(), m_dateRangeText);
    m_totalChip->setText(QStringLiteral("Total: %1").arg(shown.size()));
    m_itemsChip->setText(QStringLiteral("Items: %1").arg(lines));
    m_footerRangeChip->setText(m_dateRangeText);
}

QCoro::Task<> ViewMaterialTransfersDialog::fetchMaterialTransfers()
{
    // Everything the call uses is taken into locals first, and nothing after the await touches the
    // dialog, so it may be closed while the download runs.
    MaterialTransferListModel *model = m_model;
    const MaterialTransferService service = m_service;
    Notifier *notifier = &m_app.notifier;
    const Clock &clock = m_app.clock;
    // The model drops the answer when it is gone or a newer download started.
    co_await model->fetchMaterialTransfers(service, notifier, clock);
}

void ViewMaterialTransfersDialog::applyRange(const QDateTime &start, const QDateTime &end)
{
    m_model->setDateRange(start, end);
    // The label is set before redraw(), which copies it into the range chip; the download then
    // takes the range from the model.
    m_dateRangeText = rangeText(start, end);
    redraw();
    fetchMaterialTransfers();
}

MaterialTransferDetailsDialog *ViewMaterialTransfersDialog::showTransferDetails(const MaterialTransfer &transfer)
{
    auto *details = new MaterialTransferDetailsDialog(this, transfer, m_colors);
    // deleteLater() waits until the handlers of finished() have returned, so the dialog is not
    // destroyed inside its own signal.
    connect(details, &QDialog::finished, details, &QObject::deleteLater);
    details->open();
    return details;
}

QCoro::Task<> showViewMaterialTransfersDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<ViewMaterialTransfersDialog> dialog = new ViewMaterialTransfersDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    // Only the opener deletes the dialog, after the await is over; the QPointer is null if its
    // parent window has already destroyed it.
    delete dialog.data();
}
