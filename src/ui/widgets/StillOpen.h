#pragma once

#include <QPointer>
#include <memory>

class QDialog;

// Whether the dialog that started a write to the server is still open when
// the write's answer comes: true until it has finished (closed, cancelled,
// tapped away) or been deleted. A copy is cheap and safe to keep in a
// coroutine that outlives the dialog; the write then tells its own outcome.
class StillOpen
{
public:
    StillOpen() = default; // no dialog: never open
    explicit StillOpen(QDialog *dialog);

    bool operator()() const { return m_open && *m_open && m_dialog; }

private:
    std::shared_ptr<bool> m_open;
    QPointer<QDialog> m_dialog;
};
