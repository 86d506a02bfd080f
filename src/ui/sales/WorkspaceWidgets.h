#pragma once

#include "core/sales/SalesRecordListModel.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QFrame>
#include <QString>
#include <QWidget>

class Clock;
class QLabel;
class ReadFailedView;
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

inline const QColor kNavy(Palette::navy);
inline const QColor kSlate(Palette::slate600);
inline const QColor kText(Palette::slate900);
inline const QColor kGrey(Palette::slate400);
inline const QColor kBorder(Palette::slate200);
inline const QColor kPanel(Palette::slate50);
inline const QColor kChipGrey(Palette::slate100);
inline const QColor kBlue(Palette::sky);
inline const QColor kGreen(Palette::green800);
inline const QColor kAmber(Palette::amber);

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
// merged record list, the empty state, or the failed read with its retry.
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
    QListView *m_view = nullptr;
    QLabel *m_emptyTitle;
    QLabel *m_emptySubtitle;
    ReadFailedView *m_failed = nullptr;
};
