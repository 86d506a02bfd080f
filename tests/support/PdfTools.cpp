#include "PdfTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace PdfTools {

bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString text(const QString &pdf)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QStringList fontNames(const QString &pdf)
{
    QStringList out;
    const QStringList rows = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n');
    for (qsizetype i = 2; i < rows.size(); ++i) { // after the heading and its rule
        const QString name = rows.at(i).section(u' ', 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            out << name.section(u'+', -1);
    }
    return out;
}

QStringList lines(const QString &pdf)
{
    QStringList out;
    for (const QString &l : text(pdf).split(u'\n'))
        if (!l.simplified().isEmpty())
            out << l.simplified();
    return out;
}

int pageCount(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

QSizeF pageSizePt(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList writeAndRead(const QString &path, const QByteArray &bytes, int *pages, QSizeF *size)
{
    if (!write(path, bytes))
        return {};
    if (pages)
        *pages = pageCount(path);
    if (size)
        *size = pageSizePt(path);
    return lines(path);
}

} // namespace PdfTools
