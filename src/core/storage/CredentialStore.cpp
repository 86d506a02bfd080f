/*
 * Reads, writes and removes secrets through qtkeychain jobs wrapped as coroutines. Each method
 * sets up a job for the service, starts it, awaits its finished signal, takes the result and then
 * releases the job. A failure is logged with the key and the error text, not the value, and
 * reaches the caller as an empty optional or false.
 */
#include "core/storage/CredentialStore.h"

#include "core/platform/Logging.h"

#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

// The key is taken by value so that the coroutine owns a copy while it is suspended.
QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    // error() and textData() are read after the co_await, so the job must outlive its finished
    // signal; deleteLater() frees it afterwards.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    std::optional<QString> result;
    // A missing entry is an ordinary answer and is not logged, though the caller gets the same
    // empty optional as for a failure.
    if (job->error() == QKeychain::NoError)
        result = job->textData();
    else if (job->error() != QKeychain::EntryNotFound)
        qCWarning(lcCredentials).noquote() << LogSym::Error << "Credential read failed for" << key << ":" << job->errorString();
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok)
        qCWarning(lcCredentials).noquote() << LogSym::Error << "Credential write failed for" << key << ":" << job->errorString();
    job->deleteLater();
    co_return ok;
}

QCoro::Task<bool> KeychainCredentialStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!ok)
        qCWarning(lcCredentials).noquote() << LogSym::Error << "Credential removal failed for" << key << ":" << job->errorString();
    job->deleteLater();
    co_return ok;
}
