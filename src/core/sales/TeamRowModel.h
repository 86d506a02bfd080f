#pragma once

#include "core/format/Tone.h"
#include "core/sales/SalesRecords.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

class SalesWorkspace;

// A labelled figure of a card header (stat badge, summary chip, user badge).
struct TeamBadge
{
    Tone tone = Tone::Plain;
    QString label; // may be empty: the badge shows the value alone
    QString value;
    bool highlighted = false;
    bool operator==(const TeamBadge &) const = default;
};

// One painted row of the team view. A card that opens is a header row
// followed by the rows of its open part, at a deeper level.
struct TeamRow
{
    enum class Kind {
        CostCenter,    // rank, name, stat badges, net balance, paid and credit bars
        CenterSummary, // the summary chips of an open cost centre
        MembersLine,   // "Team Members" ... "N users"
        UserTile,      // a user inside a cost centre
        UserCard,      // a user of the list without cost centres
        Section,       // a section title inside an open user
        ExpensesToggle,
        Message, // "No transactions found"
        SaleCard,
        ReturnCard,
        ExpenseCard,
        PaymentCard,     // the workspace's payment card
        ExcessCard,      // the workspace's excess-cash card
        UserPaymentCard, // the user card's payment card
        InvoiceCard,     // a search result: the workspace's invoice card
    };
    Kind kind = Kind::Message;
    int level = 0;   // 0 top-level card, 1 inside a cost centre, 2 inside a user
    QString key;     // cost-centre name or user e-mail for headers and toggles
    int rank = 0;    // cost centres: position in the ranked list, from 1
    QString title;   // header name / section text
    QString subtitle;
    QString avatar;  // the first letter of the name
    Tone avatarTone = Tone::Accent;
    QList<TeamBadge> badges;
    QString amount;  // the money text on the right
    Tone amountTone = Tone::Plain;
    QString caption; // under the amount (the user card: the net pill)
    Tone captionTone = Tone::Plain;
    bool gapBefore = false; // a section after an earlier one
    bool opens = false; // shows the open indicator and toggles on a tap
    bool open = false;
    bool showBars = false;
    double paidPercent = 0.0;
    double creditPercent = 0.0;
    SalesRecord record; // the record of a record card

    // "42%" for 41.6: the share rounded to a whole percentage ("0%" when it
    // is beyond what a whole number holds).
    static QString percentText(double percent);
};

// What the team content shows.
struct TeamContent
{
    enum class Mode { Loading, Empty, List };
    Mode mode = Mode::List;
    QString emptyTitle;
    QString emptyMessage;
    QList<TeamRow> rows;
};

// The rows of the team view, rebuilt from the workspace at every redraw.
class TeamRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { KindRole = Qt::UserRole + 1, KeyRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<TeamRow> rows);
    const QList<TeamRow> &rows() const { return m_rows; }
    const TeamRow &rowAt(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The content of the team view for the workspace as it stands.
    static TeamContent build(const SalesWorkspace &ws, const QDateTime &now);

private:
    QList<TeamRow> m_rows;
};
