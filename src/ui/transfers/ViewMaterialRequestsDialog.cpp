/*
 * Builds the request list dialog, downloads the requests of a date range and sums them up in
 * footer chips. The model holds the range, the search text and the requests. The constructor,
 * applyRange() and the fetchList() hook lead to fetchMaterialRequests(), which reads the range
 * from the model and hands the answer back to it. The model's changed signal then runs redraw(),
 * which passes on the loading and error state and makes the chips anew. A download can outlast the
 * dialog or be overtaken by a newer one, so its answer is checked before it touches any member.
 */
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "core/format/Counted.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "ui/style/Palette.h"
#include "ui/widgets/DialogAwait.h"
#include "ui/transfers/MaterialRequestCardDelegate.h"
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "ui/style/Tones.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

// The initialisers lean on order: m_colors comes from the base class, which is built first, and
// m_cards dereferences m_model, so m_model must stay declared before it.
ViewMaterialRequestsDialog::ViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app,
                                                       CallTimeouts::Limits timeouts)
    : MaterialListViewer(context, app, MaterialRequestColors::forWidget(context),
                         Look{QStringLiteral("ViewMaterialRequestsDialog"), QColor(Palette::navy),
                              Icons::Glyph::Clipboard, QStringLiteral("Material Requests"),
                              QStringLiteral("requests"), QStringLiteral("Search requests..."), QStringLiteral("RequestList"),
                              QStringLiteral("No Material Requests"), QStringLiteral("No requests match your filters"),
                              QColor(), 16})
    , m_ctx{&app, MaterialRequestService(app.api, MaterialRequestScreens::sessionOf(app), std::move(baseUrl), &app.items),
            m_colors}
    , m_model(new MaterialRequestListModel(this))
    , m_cards(new MaterialRequestCardDelegate(*m_model, this))
{
    // Must come before the first fetch, which works on its own copy of the service; a limit set
    // later would not reach a running call.
    m_ctx.service.setTimeouts(timeouts);
    m_cards->setColors(m_colors);

    // Both ends come from one reading of the clock, so they cannot fall on two days around
    // midnight. The fetch uses only their dates: 00:00:00 to 23:59:59 on 10 May asks for 10 May to
    // 10 May.
    const QDate today = m_app.clock.today();
    m_model->setDateRange(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59)));
    m_rangeLabel = rangeText(m_model->rangeStart(), m_model->rangeEnd());
    // buildFooterChips() sets m_chips, which redraw() needs through rebuildFooterChips(), so this
    // stands before the first redraw.
    build(m_model, m_cards, buildFooterChips());

    connect(m_model, &MaterialRequestListModel::changed, this, &ViewMaterialRequestsDialog::redraw);
    connect(searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearchQuery(text);
        m_model->filterRequests();
    });
    connect(list(), &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_model->isHeader(index.row()))
            toggleSection(MaterialRequestGroups::key(m_model->groupAt(index.row())));
        else if (const MaterialRequest *r = m_model->requestAt(index.row()))
            showRequestDetails(*r);
    });
    redraw();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    fetchMaterialRequests();
}

ViewMaterialRequestsDialog::~ViewMaterialRequestsDialog() = default;

QDateTime ViewMaterialRequestsDialog::rangeStart() const
{
    return m_model->rangeStart();
}

QDateTime ViewMaterialRequestsDialog::rangeEnd() const
{
    return m_model->rangeEnd();
}

QWidget *ViewMaterialRequestsDialog::buildFooterChips()
{
    // The chips scroll sideways (wheel) when a narrow window cannot hold them all.
    auto *chipScroll = new QScrollArea(card());
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the visible width when there is room, which lets its stretch push the chips to
    // the left, and keeps its minimum width when there is not, which is what makes it scroll.
    chipScroll->setWidgetResizable(true);
    chipScroll->setProperty("variant", QStringLiteral("plain"));
    auto *chipRow = new QWidget(chipScroll);
    chipRow->setObjectName(QStringLiteral("FooterChips"));
    chipRow->setStyleSheet(QStringLiteral("#FooterChips { background: transparent; }"));
    m_chips = new QHBoxLayout(chipRow);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(6);
    m_chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    chipScroll->setFixedHeight(30);
    return chipScroll;
}

void ViewMaterialRequestsDialog::rebuildFooterChips()
{
    // Deleting a label also takes it out of the layout. The list is cleared right after, so
    // footerChipTexts() never reads a deleted label.
    for (QLabel *l : std::as_const(m_chipLabels))
        delete l;
    m_chipLabels.clear();
    const MaterialRequestColors &c = m_ctx.colors;
    QWidget *parent = m_chips->parentWidget();
    m_chipLabels.append(chip(QStringLiteral("Total: %1").arg(m_model->shownRequests().size()), c.text, c.inputBg, parent));
    for (MaterialRequestGroup g : kMaterialRequestGroups) {
        const int n = m_model->groupCount(g);
        // Other gets no chip even when it holds requests.
        if (g == MaterialRequestGroup::Other || n == 0)
            continue;
        const QColor color = Palette::tone(MaterialRequestGroups::tone(g));
        m_chipLabels.append(chip(QStringLiteral("%1 %2").arg(n).arg(MaterialRequestGroups::title(g)), color,
                                 alpha(color, 30), parent));
    }
    m_chipLabels.append(chip(m_rangeLabel, c.hint, c.inputBg, parent));
    // Inserting from index 0 upwards keeps the order of the list and leaves the stretch added in
    // buildFooterChips() last.
    int at = 0;
    for (QLabel *l : std::as_const(m_chipLabels))
        m_chips->insertWidget(at++, l);
}

QStringList ViewMaterialRequestsDialog::footerChipTexts() const
{
    QStringList out;
    for (QLabel *l : m_chipLabels)
        out << l->text();
    return out;
}

void ViewMaterialRequestsDialog::redraw()
{
    // Requests held from an earlier read stay shown after a failed refresh.
    showState(m_loading, m_readError, m_model->loadedRequests().size(), m_model->shownRequests().size(), m_rangeLabel);
    rebuildFooterChips();
}

QCoro::Task<> ViewMaterialRequestsDialog::fetchMaterialRequests()
{
    QPointer<ViewMaterialRequestsDialog> self(this);
    // Each fetch takes the next number. If fetch 1 answers after fetch 2 has started, 1 no longer
    // equals 2 and the answer is dropped, leaving m_loading to fetch 2.
    const quint64 generation = ++m_fetchGeneration;
    m_loading = true;
    redraw();
    // What the call needs is copied into the coroutine before it waits, because the dialog and its
    // members may be gone when it resumes.
    const MaterialRequestService service = m_ctx.service;
    const QDate from = m_model->rangeStart().date();
    const QDate to = m_model->rangeEnd().date();
    const QDateTime now = m_app.clock.now();
    Notifier *notifier = &m_app.notifier;
    MaterialRequestFetch got = co_await service.fetchMaterialRequests(from, to, now);
    // Closed meanwhile, or a newer fetch has started: this answer is dropped.
    if (!self || self->m_fetchGeneration != generation)
        co_return;
    // The model is left alone on failure, so the requests it already holds survive. The log gets
    // the full error text, the user the shorter reason.
    if (!got.ok) {
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error fetching material requests:" << got.errorText;
        if (notifier)
            notifier->error(QStringLiteral("Could not load the requests. ") + got.reason);
        self->m_loading = false;
        self->m_readError = got.reason;
        self->redraw();
        co_return;
    }
    const qsizetype count = got.requests.size();
    qCInfo(lcMaterialRequests).noquote() << LogSym::Ok << "Material requests loaded:" << count;
    // The flags are set before the model gets the requests, because its changed signal runs
    // redraw(), which reads them.
    self->m_loading = false;
    self->m_readError.clear();
    self->m_model->setLoadedRequests(std::move(got.requests)); // filters and redraws
    if (notifier)
        notifier->success(QStringLiteral("Loaded ") + Counted::of(count, QStringLiteral("request"), QStringLiteral("requests")), 2000);
}

void ViewMaterialRequestsDialog::toggleSection(const QString &key)
{
    m_model->toggleSection(key);
}

void ViewMaterialRequestsDialog::applyRange(const QDateTime &start, const QDateTime &end)
{
    // The range goes into the model first, since the fetch below reads it from there. A fetch
    // still running for the old range is outdated by the new one's number.
    m_model->setDateRange(start, end);
    m_rangeLabel = rangeText(start, end);
    redraw();
    fetchMaterialRequests();
}

MaterialRequestDetailsDialog *ViewMaterialRequestsDialog::showRequestDetails(const MaterialRequest &request)
{
    QPointer<ViewMaterialRequestsDialog> self(this);
    auto *details = new MaterialRequestDetailsDialog(this, m_ctx, request, [self] {
        if (self)
            self->refreshList();
    });
    // Nothing here awaits this dialog, so its closing may delete it; the returned pointer is good
    // only until then.
    connect(details, &QDialog::finished, details, &QObject::deleteLater);
    details->open();
    return details;
}

QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    QPointer<ViewMaterialRequestsDialog> dialog = new ViewMaterialRequestsDialog(std::move(baseUrl), context, app);
    dialog->open();
    const int result = co_await awaitDialog(dialog.data());
    Q_UNUSED(result);
    // The dialog goes only after the await has resumed. If its window was destroyed meanwhile, the
    // QPointer is null and the delete does nothing.
    delete dialog.data();
}
