#pragma once

#include "core/sales/SalesRecordListModel.h"
#include "ui/style/Icons.h"

#include <QFrame>
#include <QString>
#include <QWidget>

class Clock;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class SalesRecordCardDelegate;
class SalesWorkspace;
class SalesTeamView;
class BusySpinner;

// What the wide and the compact layout of the sales workspace share: they
// read and change the same workspace and hand the actions that open other
// modules to the sheet.
class WorkspaceLayout : public QWidget
{
    Q_OBJECT
public:
    WorkspaceLayout(SalesWorkspace &ws, const Clock &clock, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_ws(ws)
        , m_clock(clock)
    {
    }
    // Re-reads every figure and list of the workspace.
    virtual void redraw() = 0;

Q_SIGNALS:
    void closeRequested();
    void itemWiseReportRequested();
    void exportRequested();
    void postExcessCashRequested();
    void dateRangeRequested();
    void recordActivated(const SalesEntry &entry);

protected:
    SalesWorkspace &m_ws;
    const Clock &m_clock;
};

namespace WorkspaceUi {

inline const QColor kNavy{0x1E, 0x3A, 0x5F};
inline const QColor kSlate{0x47, 0x55, 0x69};
inline const QColor kText{0x0F, 0x17, 0x2A};
inline const QColor kGrey{0x94, 0xA3, 0xB8};
inline const QColor kBorder{0xE2, 0xE8, 0xF0};
inline const QColor kPanel{0xF8, 0xFA, 0xFC};
inline const QColor kChipGrey{0xF1, 0xF5, 0xF9};
inline const QColor kBlue{0x02, 0x84, 0xC7};
inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kAmber{0xF5, 0xA6, 0x23};

// A full-width button tinted with its colour, icon and label centred in it.
QPushButton *actionButton(const QString &label, Icons::Glyph glyph, const QColor &color, QWidget *parent);
// A white card with a light border; `name` is its object name.
QFrame *card(const QString &name, QWidget *parent);
// A label holding a painted glyph.
QLabel *glyphLabel(Icons::Glyph glyph, int size, const QColor &color, QWidget *parent);
// "UGX " and the workspace's money text.
QString money(double amount);
// The item-wise report, the export and "Clear Filters" in a column (wide) or
// two buttons over one (compact).
QWidget *actionButtons(WorkspaceLayout &layout, SalesWorkspace &ws, bool compact, QWidget *parent);

} // namespace WorkspaceUi

// The two-option switch between the own view and the team view: "Me" and
// "All"/"My Shop" in the wide header, "M" and "A" in the compact one.
class WorkspaceViewToggle : public QFrame
{
    Q_OBJECT
public:
    WorkspaceViewToggle(SalesWorkspace &ws, bool compact, QWidget *parent = nullptr);
    void redraw();
    QPushButton *ownButton() const { return m_own; }
    QPushButton *teamButton() const { return m_team; }

private:
    SalesWorkspace &m_ws;
    bool m_compact;
    QPushButton *m_own;
    QPushButton *m_team;
};

// The search card: the field edits the workspace's search on every change;
// "Clear" empties it; the pill repeats the search and its result count.
class WorkspaceSearchBar : public QFrame
{
    Q_OBJECT
public:
    explicit WorkspaceSearchBar(SalesWorkspace &ws, QWidget *parent = nullptr);
    void redraw();
    // Empties the field without editing the search (the workspace has done that).
    void clearField();
    QLineEdit *field() const { return m_field; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *resultLabel() const { return m_result; }
    QLabel *countLabel() const { return m_count; }

private:
    SalesWorkspace &m_ws;
    QLineEdit *m_field;
    QPushButton *m_clear;
    QFrame *m_pill;
    QLabel *m_result;
    QLabel *m_count;
};

// The content area of the own view: a progress indicator while loading, the
// merged record list, or the empty state.
class WorkspaceOwnList : public QWidget
{
    Q_OBJECT
public:
    WorkspaceOwnList(SalesWorkspace &ws, const Clock &clock, QWidget *parent = nullptr);
    void redraw();
    QListView *view() const { return m_view; }
    const SalesRecordListModel &model() const { return *m_model; }
    QString emptyTitle() const;

Q_SIGNALS:
    void recordActivated(const SalesEntry &entry);

private:
    SalesWorkspace &m_ws;
    const Clock &m_clock;
    SalesRecordListModel *m_model;
    SalesRecordCardDelegate *m_delegate;
    QStackedWidget *m_stack;
    BusySpinner *m_spinner;
    QListView *m_view;
    QLabel *m_emptyTitle;
    QLabel *m_emptySubtitle;
};
