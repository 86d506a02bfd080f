/*
 * Asks for confirmation and then stops one material request on the server, in a coroutine that can
 * outlive its own dialog. The constructor builds the widgets once, and setBusy switches the
 * buttons and the spinner around the call. stopRequest copies what it needs before it waits, then
 * decides by the outcome and by m_closed whether the dialog may still be changed. Every outcome
 * ends in a message to the user, through the notifier while the dialog is open or through the
 * late-outcome path otherwise.
 */
#include "ui/transfers/MaterialRequestStopDialog.h"
#include "core/format/Counted.h"
#include "ui/style/Icons.h"

#include "core/AppContext.h"
#include "ui/style/Palette.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/widgets/BusySpinner.h"
#include "core/transfers/MaterialRequestEvents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace MaterialRequestStyle;

namespace {

QWidget *infoBox(const QString &title, const QString &value, const QString &objectName,
                 const MaterialRequestColors &c, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("InfoBox"));
    // The rule is bound to the object name, so the border goes to the frame alone. Without the
    // selector the labels inside would take the border as well.
    box->setStyleSheet(QStringLiteral("#InfoBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(c.inputBg.name(), c.border.name()));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 10, 14, 10);
    col->addWidget(label(title, 12, 500, c.hint, box));
    QLabel *v = label(value, 15, 600, c.text, box);
    v->setObjectName(objectName);
    col->addWidget(v);
    return box;
}

} // namespace

// The request, the context and the callbacks are held as members, so the dialog does not depend on
// the caller's own objects staying unchanged. The anchor is passed on to BarrierDialog.
MaterialRequestStopDialog::MaterialRequestStopDialog(QWidget *anchor, MaterialRequestScreenContext ctx,
                                                     MaterialRequest request, MaterialRequestActionDone done)
    : BarrierDialog(anchor, true)
    , m_ctx(std::move(ctx))
    , m_request(std::move(request))
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("MaterialRequestStopDialog"));
    const MaterialRequestColors &c = m_ctx.colors;
    const QColor red = QColor::fromRgba(Palette::red);
    MaterialRequestScreens::styleCard(card(), c);
    setCardWidth(450);
    // finished is emitted for accept and reject alike. A closed dialog may still exist as an
    // object for a while, so a QPointer alone cannot tell stopRequest that the user has left; this
    // flag can.
    connect(this, &QDialog::finished, this, [this] { m_closed = true; });

    auto *header = new QHBoxLayout;
    auto *tile = new QLabel(card());
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(Icons::Glyph::StopCircle, 24, red));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }").arg(rgba(red, 30)));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Stop Material Request"), 18, 700, c.text, card()));
    titles->addWidget(label(m_request.name, 13, 500, c.hint, card()));
    m_close = MaterialRequestScreens::closeButton(card());
    // The close and cancel buttons are ignored while the call runs, so that the user waits here
    // for the answer. setBusy also disables them; the test keeps the rule in the handler itself.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reject();
    });
    header->addWidget(tile);
    header->addLayout(titles, 1);
    header->addWidget(m_close, 0, Qt::AlignTop);
    body()->addLayout(header);

    auto *question = new QFrame(card());
    question->setObjectName(QStringLiteral("StopWarning"));
    question->setStyleSheet(QStringLiteral("#StopWarning { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                .arg(rgba(red, 20), rgba(red, 70)));
    auto *qRow = new QHBoxLayout(question);
    qRow->setContentsMargins(14, 12, 14, 12);
    auto *warn = new QLabel(question);
    warn->setPixmap(Icons::pixmap(Icons::Glyph::Warning, 22, red));
    QLabel *qText = label(QStringLiteral("Are you sure you want to stop this material request?"), 14, 600, red, question);
    qText->setWordWrap(true);
    qRow->addWidget(warn);
    qRow->addWidget(qText, 1);
    body()->addWidget(question);
    body()->addWidget(infoBox(QStringLiteral("Request Number"), m_request.name, QStringLiteral("RequestNumber"), c, card()));
    body()->addWidget(infoBox(QStringLiteral("Items Count"), itemsCountText(m_request), QStringLiteral("ItemsCount"), c, card()));

    auto *footer = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), card());
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setStyleSheet(MaterialRequestScreens::outlinedStyle(c.text, c.border));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reject();
    });
    m_stop = MaterialRequestScreens::actionButton(QStringLiteral("Stop Request"), Icons::Glyph::StopCircle, red, card());
    m_stop->setObjectName(QStringLiteral("StopRequestButton"));
    connect(m_stop, &QPushButton::clicked, this, [this] { stopRequest(); });
    // While busy the button shows a small white spinner instead of its face.
    auto *spinnerHolder = new QHBoxLayout(m_stop);
    spinnerHolder->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(20, Qt::white, m_stop);
    spinner->setObjectName(QStringLiteral("StopSpinner"));
    spinner->hide();
    spinnerHolder->addWidget(spinner, 0, Qt::AlignCenter);
    footer->addWidget(m_cancel, 1);
    footer->addWidget(m_stop, 1);
    body()->addLayout(footer);
}

// The separator " + " is the only sign that the total already names its units. If
// totalQuantityText joined units in another way, a mixed total would wrongly gain " total qty" at
// its end.
QString MaterialRequestStopDialog::itemsCountText(const MaterialRequest &request)
{
    const QString total = request.totalQuantityText();
    // Lines of several units are totalled per unit: "(10 Pcs + 5 Dozen)".
    const QString figure = total.contains(QLatin1String(" + ")) ? total : total + QStringLiteral(" total qty");
    return Counted::of(request.items.size(), QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" (") + figure + u')';
}

// Changes the flag, the three buttons and the spinner together, so they cannot disagree. The text
// and icon restored here must match those given to the button in the constructor.
void MaterialRequestStopDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_close->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_stop->setEnabled(!busy);
    m_stop->setText(busy ? QString() : QStringLiteral("Stop Request"));
    m_stop->setIcon(busy ? QIcon() : QIcon(Icons::pixmap(Icons::Glyph::StopCircle, 18, Qt::white)));
    // The spinner is not kept as a member but found by its object name, so this name and the one
    // set in the constructor have to stay equal.
    if (auto *spinner = m_stop->findChild<BusySpinner *>(QStringLiteral("StopSpinner")))
        spinner->setVisible(busy);
}

// Runs from the click to the final message. Up to the co_await the dialog surely exists; after it,
// members may be reached only through self and only once it is known to be open.
QCoro::Task<> MaterialRequestStopDialog::stopRequest()
{
    // A second call while one is running ends here, so one dialog never has two stops of the
    // request under way.
    if (m_busy)
        co_return;
    QPointer<MaterialRequestStopDialog> self(this);
    setBusy(true);
    // Service, notifier, name, events and callbacks are taken into locals now, because the
    // coroutine may resume after the dialog and its members have been destroyed.
    const MaterialRequestService service = m_ctx.service;
    Notifier *notifier = m_ctx.app ? &m_ctx.app->notifier : nullptr;
    const QString name = m_request.name;
    MaterialRequestEvents *events = m_ctx.app ? &m_ctx.app->materialRequests : nullptr;
    const MaterialRequestActionDone whenDone = m_done;
    LateOutcome::Write write(notifier, QStringLiteral("Stop of material request ") + name);
    const MaterialRequestOutcome outcome = co_await service.stopRequest(name);
    if (!outcome.ok)
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Error stopping request:" << outcome.errorText;
    // Done before the dialog's state is looked at, so the counters are refreshed even when the
    // user has closed it. A lost answer counts as a change too, since the stop may have happened.
    if ((outcome.ok || outcome.mayBeRecorded) && events)
        events->notifyChanged(); // the pending counters count again
    // Both tests are needed: self is null once the dialog is deleted, and m_closed is true once it
    // is closed but not yet deleted.
    const bool open = self && !self->m_closed;
    if (!open || outcome.mayBeRecorded) {
        // Closed meanwhile, or perhaps stopped: still told, and what it
        // changed still shown; no stop of the same request stays armed.
        if (open) {
            self->setBusy(false);
            self->reject();
        }
        // Uses only locals, because the dialog may be long gone or has just been rejected above.
        MaterialRequestScreens::toldAfterClosing(write, outcome, whenDone);
        co_return;
    }
    if (outcome.ok) {
        qCInfo(lcMaterialRequests).noquote() << LogSym::Ok << "Material request stopped:" << name;
        // Copied before accept, since closing the dialog or the details beneath it may destroy
        // this object and its m_done with it.
        const MaterialRequestActionDone done = self->m_done;
        self->accept();
        if (done.closeDetails)
            done.closeDetails();
        if (notifier)
            notifier->success(QStringLiteral("Request stopped successfully!"), 4000);
        if (done.reload)
            done.reload();
        // Checked again because accept and the two callbacks ran in between and any of them may
        // have led to the dialog's deletion.
        if (self)
            self->setBusy(false);
        co_return;
    }
    if (notifier)
        notifier->error(QStringLiteral("Error stopping request: ") + outcome.errorText);
    // After a definite failure the dialog stays open with its buttons enabled again, so the user
    // can retry or cancel.
    self->setBusy(false);
}
