#pragma once

#include "ui/widgets/BarrierDialog.h"
#include "ui/transfers/MaterialRequestScreens.h"

#include <qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

// "Stop Material Request": repeats the request's number and size and stops it
// on the server after a confirmation. A tap outside closes it at any time;
// its own close buttons wait while the call runs.
class MaterialRequestStopDialog : public BarrierDialog
{
    Q_OBJECT
public:
    MaterialRequestStopDialog(QWidget *anchor, MaterialRequestScreenContext ctx, MaterialRequest request,
                              MaterialRequestActionDone done);

    // "3 items (12 total qty)"; "2 items (10 Pcs + 5 Dozen)" for lines of several units
    static QString itemsCountText(const MaterialRequest &request);

    bool isBusy() const { return m_busy; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *headerCloseButton() const { return m_close; }

    QCoro::Task<> stopRequest();

private:
    void setBusy(bool busy);

    MaterialRequestScreenContext m_ctx;
    MaterialRequest m_request;
    MaterialRequestActionDone m_done;
    bool m_busy = false;
    bool m_closed = false;
    QPushButton *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_stop = nullptr;
    QStackedWidget *m_stopFace = nullptr;
};
