#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

// The operating system's protected store for secrets (API key, API secret,
// session id). Secrets never go anywhere else, and never into a log.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    // Nothing when the entry does not exist or cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True when the entry is gone afterwards (also when it never existed).
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// qtkeychain (Secret Service, Windows Credential Manager, macOS Keychain),
// with the plain-file fallback switched off.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("NUVEX POS"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};
