#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A computer's account for the real program: HOME and the XDG folders in a
// throw-away folder, so that the program's profile (its application data
// folder) and its runtime folder are the test's own.
struct ProgramHome
{
    QTemporaryDir dir;
    // The user's runtime folder (XDG_RUNTIME_DIR); two homes of one user may share it.
    QString runtimeDir;

    ProgramHome();
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    // The application data folder the program takes as its profile.
    QString profileRoot() const;
    QProcessEnvironment environment() const;
};

// The real program (nuvex_pos, built beside the test programs) started as
// a process of its own, offscreen, on a ProgramHome. Its log (standard error)
// is gathered as it comes; it is killed when the test is done with it.
class ProgramRun
{
public:
    explicit ProgramRun(const ProgramHome &home);
    ~ProgramRun();

    static QString programPath();

    bool start();
    // Waits (the event loop running) until the log holds `text`.
    bool waitForLog(const QString &text, int ms = 30000);
    bool waitForExit(int ms = 30000);
    bool isRunning() const;
    int exitCode() const;
    qint64 pid() const;
    QString log();
    // Pauses and resumes the process (SIGSTOP, SIGCONT): a program that cannot answer.
    void pause();
    void resume();
    // SIGKILL: the program ends without a chance to clean up.
    void killHard();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_log;
};
