#pragma once

#include "core/platform/LateOutcome.h"
#include "core/transfers/MaterialRequestService.h"
#include "ui/style/Icons.h"
#include "ui/transfers/MaterialRequestStyle.h"

#include <functional>

struct AppContext;
class Notifier;
class QPushButton;
class QWidget;

// What the requests viewer hands to the details, approve and stop dialogs:
// the services, the calls to the server the viewer was opened for, and its colours.
struct MaterialRequestScreenContext
{
    AppContext *app = nullptr;
    MaterialRequestService service;
    MaterialRequestColors colors;
};

// After a successful approve or stop: close the action's dialog, then the
// details beneath it, show the success text, then let the viewer reload.
struct MaterialRequestActionDone
{
    std::function<void()> closeDetails;
    std::function<void()> reload;
};

namespace MaterialRequestScreens {
// "dd MMM yyyy", e.g. 05 Dec 2026.
QString formatDate(const QDateTime &date);
// The square red close button of a dialog header.
QPushButton *closeButton(QWidget *parent);
// A filled action button ("Approve", "Stop", "Stop Request").
QPushButton *actionButton(const QString &text, Icons::Glyph glyph, const QColor &fill, QWidget *parent);
QString outlinedStyle(const QColor &color, const QColor &border);
// The dialog card's background and radius.
void styleCard(QWidget *card, const MaterialRequestColors &colors);
// The signed-in session, or one without credentials when there is none.
const ApiSession &sessionOf(AppContext &app);
// An approval or stop whose dialog closed before the answer, or whose answer
// was lost: it is still told to its maker, naming it, and what it changed (or
// may have) is still shown: the details close, so that nothing offers it
// again, and the viewer reloads.
void toldAfterClosing(LateOutcome::Write &write, const MaterialRequestOutcome &outcome,
                      const MaterialRequestActionDone &whenDone);
} // namespace MaterialRequestScreens
