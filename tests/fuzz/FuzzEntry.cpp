// libFuzzer's entry: built only with clang (scripts/fuzz).
#include "AnswerReaders.h"

#include <QCoreApplication>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Readers log what they refuse; at thousands of inputs a second that is noise.
    qInstallMessageHandler(quiet);
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return feedAnswerReaders(data, size);
}
