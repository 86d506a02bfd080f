/*
 * Loads the company record from the database and keeps the copy the rest of the program reads. A
 * save goes to storage first and is then read back, so listeners see what was stored rather than
 * what was passed in. openAndLoad() has to open the database before it loads; it and a successful
 * save both end in loadCompanyFromDatabase(), which replaces the record through
 * setCurrentCompany(). A failed save returns before that reload.
 */
#include "core/company/CompanyHolder.h"

#include "core/platform/Logging.h"

CompanyHolder::CompanyHolder(DatabaseHelper &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{
}

void CompanyHolder::setCurrentCompany(CompanyInfo company)
{
    m_currentCompany = std::move(company);
    // Emitted after the assignment, so a slot that reads currentCompany() gets the new record.
    // Nothing is compared, so an equal record signals too.
    Q_EMIT changed();
}

QCoro::Task<bool> CompanyHolder::openAndLoad()
{
    if (!co_await m_database.database()) {
        qCWarning(lcCompany).noquote() << LogSym::Error << "Database not opened - the company record keeps its defaults:"
                                       << m_database.lastError();
        co_return false;
    }
    qCInfo(lcCompany).noquote() << LogSym::Ok << "Database opened";
    co_await loadCompanyFromDatabase();
    qCInfo(lcCompany).noquote() << LogSym::Info << "Company:" << m_currentCompany.companyName << "/"
                                << m_currentCompany.docInfo.size() << "document type(s) /"
                                << m_currentCompany.currency;
    co_return true;
}

QCoro::Task<> CompanyHolder::loadCompanyFromDatabase()
{
    const QJsonObject map = co_await m_database.loadCompanyInfo();
    CompanyInfo company = CompanyInfo::fromMap(map);
    QStringList titles;
    for (const DocInfoEntry &e : company.docInfo)
        titles << e.document + QStringLiteral(": ") + e.title.value_or(QString());
    qCInfo(lcCompany).noquote() << LogSym::Ok << "Company loaded:" << company.companyName
                                << "/ email" << company.emailAddress() << "/ titles [" << titles.join(QStringLiteral("; "))
                                << "] / phone" << company.phone() << "/ show header" << company.showHeader
                                << "/ custom name" << company.customCompanyFullName;
    setCurrentCompany(std::move(company));
}

QCoro::Task<DbResult> CompanyHolder::saveCompanyToDatabase(QJsonObject map)
{
    // An undefined message means the map itself is the record. A null message is defined but no
    // object, so it ends as a failure and nothing is stored.
    const QJsonValue message = map.value(QStringLiteral("message"));
    if (!message.isUndefined()) {
        if (!message.isObject()) {
            const QString error = QStringLiteral("The company answer holds no company record.");
            qCWarning(lcCompany).noquote() << LogSym::Error << error;
            co_return DbResult::failure(error);
        }
        map = message.toObject();
    }
    const DbResult saved = co_await m_database.saveCompanyInfo(map);
    if (!saved) {
        qCWarning(lcCompany).noquote() << LogSym::Error << "Storing the company record failed:" << saved.error;
        co_return saved;
    }
    co_await loadCompanyFromDatabase();
    co_return saved;
}
