#include "ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <sys/types.h>

ProgramHome::ProgramHome()
    : runtimeDir(dir.filePath(QStringLiteral("run")))
{
    QDir().mkpath(home());
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ProgramHome::profileRoot() const
{
    return QDir(home()).filePath(QStringLiteral(".local/share/Nuvex/nuvex_pos"));
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home()).filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home()).filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home()).filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

ProgramRun::ProgramRun(const ProgramHome &home)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(home.environment());
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setWorkingDirectory(home.home());
}

ProgramRun::~ProgramRun()
{
    if (m_process->state() != QProcess::NotRunning) {
        resume();
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

QString ProgramRun::programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nuvex_pos"));
}

bool ProgramRun::start()
{
    m_process->start(programPath(), {});
    return m_process->waitForStarted(30000);
}

QString ProgramRun::log()
{
    m_log += QString::fromUtf8(m_process->readAll());
    return m_log;
}

bool ProgramRun::waitForLog(const QString &text, int ms)
{
    return QTest::qWaitFor([&] { return log().contains(text); }, ms);
}

bool ProgramRun::waitForExit(int ms)
{
    const bool ended = QTest::qWaitFor([&] { return m_process->state() == QProcess::NotRunning; }, ms);
    log();
    return ended;
}

bool ProgramRun::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

int ProgramRun::exitCode() const
{
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

qint64 ProgramRun::pid() const
{
    return m_process->processId();
}

void ProgramRun::pause()
{
    if (pid() > 0)
        ::kill(static_cast<pid_t>(pid()), SIGSTOP);
}

void ProgramRun::resume()
{
    if (pid() > 0)
        ::kill(static_cast<pid_t>(pid()), SIGCONT);
}

void ProgramRun::killHard()
{
    m_process->kill();
    m_process->waitForFinished(10000);
    log();
}
