// Feeds every file of the fuzz corpus to the answer readers once, in name
// order: the fuzzer's findings kept as a deterministic regression test that
// any compiler can build. With --compact-seed it writes the seed of the
// stored compact catalogue instead (tests/fuzz/make-seeds.py uses it).
#include "AnswerReaders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--compact-seed") && args.size() == 3) {
        QFile answer(args.at(1));
        QFile seed(args.at(2));
        if (!answer.open(QIODevice::ReadOnly) || !seed.open(QIODevice::WriteOnly)
            || seed.write(compactCatalogueSeed(answer.readAll())) < 0) {
            std::fprintf(stderr, "cannot write the compact seed\n");
            return 1;
        }
        return 0;
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: fuzz_answers_corpus <corpus folder or file>...\n"
                             "       fuzz_answers_corpus --compact-seed <catalogue answer> <seed file>\n");
        return 2;
    }
    QStringList files;
    for (const QString &arg : args) {
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no corpus files found\n");
        return 2;
    }
    qInstallMessageHandler(quiet);
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = f.readAll();
        feedAnswerReaders(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()));
    }
    qInstallMessageHandler(nullptr);
    std::printf("%lld corpus inputs read by %d readers without a fault\n", static_cast<long long>(files.size()),
                answerReaderCount());
    return 0;
}
