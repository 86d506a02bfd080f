#pragma once

#include "core/company/CompanyInfo.h"
#include "core/storage/DatabaseHelper.h"

#include <QJsonObject>
#include <QObject>
#include <qcorotask.h>

// Holds `currentCompany`, the company record every screen and receipt reads.
// One instance, owned by the composition root (AppContext::company). The
// record is replaced as a whole and changed() tells the listeners.
class CompanyHolder : public QObject
{
    Q_OBJECT
public:
    explicit CompanyHolder(DatabaseHelper &database, QObject *parent = nullptr);

    const CompanyInfo &currentCompany() const { return m_currentCompany; }
    void setCurrentCompany(CompanyInfo company);

    // Start-up stage: opens the database and loads the record. False when the
    // database could not be opened; the record then keeps its defaults.
    QCoro::Task<bool> openAndLoad();

    // Replaces currentCompany from the database; never fails (defaults on error).
    QCoro::Task<> loadCompanyFromDatabase();
    // Stores a company map (or a server answer whose `message` is one), then
    // reloads currentCompany from what was stored. On failure currentCompany
    // keeps its value and the error comes back.
    QCoro::Task<DbResult> saveCompanyToDatabase(QJsonObject map);

    DatabaseHelper &database() { return m_database; }

Q_SIGNALS:
    void changed();

private:
    DatabaseHelper &m_database;
    CompanyInfo m_currentCompany;
};
