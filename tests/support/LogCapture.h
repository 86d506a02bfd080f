#pragma once

#include <QString>
#include <QStringList>

// Captures every log line (all categories, all levels) while it lives, and
// passes them on to the previous handler.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const { return m_lines; }
    QString text() const { return m_lines.join(u'\n'); }
    bool contains(const QString &needle) const { return text().contains(needle); }
    // The first of the given secrets (or a 6-character piece of one) found in the log.
    QString findLeak(const QStringList &secrets) const;
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
