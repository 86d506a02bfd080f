#include "LogCapture.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace {
LogCapture *g_active = nullptr;
QtMessageHandler g_previous = nullptr;
QStringList *g_sink = nullptr;

void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (g_sink)
        g_sink->append(QString::fromLatin1(ctx.category ? ctx.category : "default") + QStringLiteral(": ") + msg);
    if (g_previous)
        g_previous(type, ctx, msg);
}
} // namespace

LogCapture::LogCapture()
{
    g_active = this;
    g_sink = &m_lines;
    // Everything, debug included: a secret must not leak at any level.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    g_previous = qInstallMessageHandler(handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    g_sink = nullptr;
    g_active = nullptr;
}

QString LogCapture::findLeak(const QStringList &secrets) const
{
    const QString all = text();
    for (const QString &s : secrets) {
        if (s.isEmpty())
            continue;
        if (all.contains(s))
            return s;
        for (int i = 0; i + 6 <= s.size(); ++i)
            if (all.contains(s.mid(i, 6)))
                return s.mid(i, 6);
    }
    return {};
}
