#pragma once

#include "core/storage/CredentialStore.h"

#include <QHash>
#include <memory>

// Secrets kept in memory, for tests.
class MemoryCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!m_values->contains(key))
            co_return std::nullopt;
        co_return m_values->value(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        if (m_failWrites)
            co_return false;
        m_values->insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        m_values->remove(key);
        co_return true;
    }

    QHash<QString, QString> values() const { return *m_values; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    // From now on the same store as `other`: the one credential store of a
    // computer account, which every profile of that account reaches.
    void shareWith(const MemoryCredentialStore &other) { m_values = other.m_values; }

private:
    std::shared_ptr<QHash<QString, QString>> m_values = std::make_shared<QHash<QString, QString>>();
    bool m_failWrites = false;
};
