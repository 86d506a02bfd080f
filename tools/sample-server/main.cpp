// Runs the sample backend as a program on loopback, so that the client can be
// tried without a server of one's own.
#include "FakeServer.h"
#include "SampleBackend.h"
#include "SampleShop.h"
#include "core/pos/InvoiceService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>

// Order matters here: the shop is opened first so that its routes exist, the options then wrap
// those routes, and listening comes last, so no request meets a half-prepared server. Bad write
// delays and a failed listen end the program with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sample-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample server for the NUVEX POS client (127.0.0.1 only)"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption itemsOpt(QStringLiteral("items"), QStringLiteral("Number of catalogue items."), QStringLiteral("count"), QStringLiteral("400"));
    QCommandLineOption descriptionOpt(QStringLiteral("description-length"),
                                      QStringLiteral("Write every item's description out to this many characters."),
                                      QStringLiteral("characters"), QStringLiteral("0"));
    QCommandLineOption saleDelayOpt(QStringLiteral("sale-delay"),
                                    QStringLiteral("Answer each posted sale this many milliseconds late (to try a close during a post)."),
                                    QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption saleAnswersOpt(
        QStringLiteral("sale-answers"),
        QStringLiteral("How the posted sales end, in turn, before the rest are answered as usual: a comma-separated list of "
                       "ok, error (HTTP 500 without a text) and lost (the sale is booked, but the connection closes "
                       "before the answer)."),
        QStringLiteral("list"));
    QCommandLineOption writeDelayOpt(QStringLiteral("write-delay"),
                                     QStringLiteral("Answer each post to this server function (such as "
                                                    "payment_entry.recieve_payment) this many milliseconds late, as "
                                                    "FUNCTION=MS; may be given again for other functions (to try a "
                                                    "close during a post)."),
                                     QStringLiteral("function=ms"));
    parser.addOption(portOpt);
    parser.addOption(saleAnswersOpt);
    parser.addOption(itemsOpt);
    parser.addOption(descriptionOpt);
    parser.addOption(saleDelayOpt);
    parser.addOption(writeDelayOpt);
    parser.process(app);

    FakeServer server;
    SampleBackend::Options options;
    options.catalogueSize = parser.value(itemsOpt).toInt();
    // Zero, the default, leaves the descriptions as the backend makes them; so does text that
    // isn't a number, since toInt then gives 0.
    if (const int length = parser.value(descriptionOpt).toInt(); length > 0)
        options.extra.insert(QStringLiteral("item_description_length"), length);
    SampleBackend backend(server, options);
    SampleShop::openDemoShop(backend);
    // Answers the posts to `function` late; false when nothing posts there.
    const auto delayPosts = [&server](const QString &function, int delay) {
        // Fetched before the new handler is registered and captured by value, so the wrapper calls
        // the earlier handler and not itself.
        const FakeHandler answer = server.route("POST", function);
        if (!answer)
            return false;
        // The earlier handler runs as soon as the request arrives; the delay applies to its
        // answer. A sale is therefore already booked while the client still waits.
        server.onMethod("POST", function, [answer, delay](const FakeRequest &req) { return answer(req).after(delay); });
        return true;
    };
    if (const int delay = parser.value(saleDelayOpt).toInt(); delay > 0)
        delayPosts(QString::fromLatin1(InvoiceService::kFunction), delay);
    if (const QStringList endings = parser.value(saleAnswersOpt).split(u',', Qt::SkipEmptyParts); !endings.isEmpty()) {
        const QString sale = QString::fromLatin1(InvoiceService::kFunction);
        // With a sale delay set, this is the delayed handler. Only answers passed on from it are
        // late: with a delay of 2000 and "error,ok", the first sale fails without that wait and
        // the second is answered after two seconds.
        if (const FakeHandler answer = server.route("POST", sale)) {
            // Shared, so that copies of the handler use up one common list, and so that the
            // lambda, whose captures are const, can still take from it.
            auto left = std::make_shared<QStringList>(endings);
            server.onMethod("POST", sale, [answer, left](const FakeRequest &req) {
                // For "lost, ok, error" the first three sales take these in turn, trimmed of
                // spaces. Once the list is empty the ending is an empty string, which matches
                // neither case below and gives the usual answer.
                const QString ending = left->isEmpty() ? QString() : left->takeFirst().trimmed();
                // Returns before the shop's handler runs, so a sale ended this way is not booked.
                if (ending == QLatin1String("error"))
                    return FakeResponse::raw({}, "text/plain", 500);
                // Must run for "lost" too: it books the sale, and only the answer is then thrown
                // away.
                FakeResponse booked = answer(req);
                return ending == QLatin1String("lost") ? FakeResponse::drop() : booked;
            });
        }
    }
    for (const QString &asked : parser.values(writeDelayOpt)) {
        const QString function = asked.section(u'=', 0, 0).trimmed();
        // "payment_entry.recieve_payment=3000" splits into the function and 3000. Without "=" this
        // part is empty and toInt gives 0, which the check below turns down.
        const int delay = asked.section(u'=', 1).toInt();
        // The delay is tested first, so a route is wrapped only for a positive number. A mistyped
        // function stops the program instead of silently delaying nothing.
        if (delay <= 0 || !delayPosts(function, delay)) {
            QTextStream(stderr) << "sample-server: no post to delay in " << asked << "\n";
            return 1;
        }
    }
    if (!server.listen(FakeServer::Tls::Off, static_cast<quint16>(parser.value(portOpt).toUInt()))) {
        QTextStream(stderr) << "sample-server: cannot listen\n";
        return 1;
    }
    // Printed only after listening has succeeded, since with port 0 the port is chosen at that
    // point.
    QTextStream out(stdout);
    // The demo accounts' passwords are settings of this sample shop, printed
    // on purpose for the person trying the program; the program never logs them.
    out << "sample-server listening on " << server.baseUrl() << "\n"
        << "demo sign-in accounts (e-mail / password, role):\n";
    for (const SampleBackend::Account &a : SampleBackend::accounts()) {
        const QString type = QString::fromLatin1(a.userType);
        // Any type other than Admin or Manager is shown as a team member.
        const QString role = type == QLatin1String("Admin") ? QStringLiteral("administrator")
            : type == QLatin1String("Manager")                ? QStringLiteral("manager")
                                                               : QStringLiteral("team member");
        out << "  " << a.user << " / " << a.password << "  (" << role << ", " << a.fullName << ")\n";
    }
    out << "demo one-time code: " << options.extra.value(QStringLiteral("otp_code"), QStringLiteral("123456")).toString() << "\n";
    // The stream buffers its text and exec() blocks until the program quits, so without this the
    // address and accounts might not appear while the server runs.
    out.flush();
    return app.exec();
}
