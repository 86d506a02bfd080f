// A write whose answer is lost after the server booked it: the screen that
// sent it neither stays ready to send the same write again nor calls it
// failed, the cashier is told once, naming it, that it may have been
// recorded, and what shows it follows. Only the server's own answer, read
// whole, says booked or refused: a gateway's page in its place, or an answer
// that cannot be read whole, is as good as none. Every form that posts,
// against the sample shop's own routes.
#include "WritesOnScreens.h"

#include <QtTest>

// How a write is refused: as the server throws a refusal, by the sample
// shop's own route given a body it cannot take, or turned away unhandled
// with a 503 page.
enum class Refusal { Thrown, ByTheShop, Page503 };
Q_DECLARE_METATYPE(Refusal)

class TestLostAnswerForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Three tables, so that the program runs in parts side by side.
    void lostAnswerLeavesNothingArmed_data();
    void lostAnswerLeavesNothingArmed();
    void unreadableAnswerLeavesNothingArmed_data();
    void unreadableAnswerLeavesNothingArmed();
    void refusalLeavesTheFormOpen_data();
    void refusalLeavesTheFormOpen();

private:
    static void checkAnswerLost(Write write, Loss loss);
};

namespace {

const QList<QPair<const char *, Write>> kForms{
    {"statement's receive payment", Write::StatementPayment},
    {"sales workspace's receive payment", Write::SheetPayment},
    {"new customer", Write::NewCustomer},
    {"pay now", Write::PayNow},
    {"return", Write::Return},
    {"void", Write::Void},
    {"expense claim", Write::ExpenseClaim},
    {"excess cash", Write::ExcessCash},
    {"supplier payment", Write::SupplierPayment},
    {"direct supplier payment", Write::DirectSupplierPayment},
    {"new purchase", Write::Purchase},
    {"material request", Write::MaterialRequest},
    {"approval", Write::Approval},
    {"stop", Write::Stop},
    {"transfer", Write::Transfer},
};

// What a person reads once the write went: the notices from the `from`th on,
// and the texts the screen shows.
QStringList readable(const Env &env, qsizetype from, const QWidget *screen)
{
    QStringList out;
    for (const RecordingNotifier::Shown &s : env.notifier.shown().mid(from))
        out << s.message;
    out << env.notifier.stood();
    if (screen)
        for (const QLabel *label : screen->findChildren<QLabel *>())
            if (label->isVisible())
                out << label->text();
    return out;
}

bool hasMarkup(const QString &text)
{
    return text.contains(u'<') || text.contains(QLatin1String("html"), Qt::CaseInsensitive);
}

} // namespace

void TestLostAnswerForms::lostAnswerLeavesNothingArmed_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Loss>("loss");
    for (const auto &[name, write] : kForms) {
        QTest::addRow("%s, connection dropped", name) << write << Loss::Dropped;
        QTest::addRow("%s, gateway's 504", name) << write << Loss::Gateway504;
        QTest::addRow("%s, gateway's 502", name) << write << Loss::Gateway502;
    }
}

// No answer comes back, or a gateway's page in its place.
void TestLostAnswerForms::lostAnswerLeavesNothingArmed()
{
    QFETCH(Write, write);
    QFETCH(Loss, loss);
    checkAnswerLost(write, loss);
}

void TestLostAnswerForms::unreadableAnswerLeavesNothingArmed_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Loss>("loss");
    for (const auto &[name, write] : kForms) {
        // An expense claim, a payment against an invoice, a return, a void or
        // a new customer answered with status 200 was made, whatever the body
        // says: that answer is not lost.
        if (madeAt200(write))
            continue;
        QTest::addRow("%s, 200 with a page", name) << write << Loss::Page200;
        QTest::addRow("%s, 200 cut short", name) << write << Loss::CutShort200;
        QTest::addRow("%s, 200 empty", name) << write << Loss::Empty200;
        QTest::addRow("%s, 200 with a name not UTF-8", name) << write << Loss::NotUtf8At200;
    }
}

// Status 200 comes back, but what it carries cannot be read whole.
void TestLostAnswerForms::unreadableAnswerLeavesNothingArmed()
{
    QFETCH(Write, write);
    QFETCH(Loss, loss);
    checkAnswerLost(write, loss);
}

// The shop books the write, but its answer never reaches the program whole:
// the form neither stays ready to send the same write again nor calls it
// failed or done. The cashier is told once, naming it, in words, that it may
// have been recorded, and what shows it follows.
void TestLostAnswerForms::checkAnswerLost(Write write, Loss loss)
{
    const std::unique_ptr<Env> shared = envFor(write);
    Env &env = *shared;
    const QString function = functionOf(write);
    const FakeHandler shop = env.server.route("POST", function);
    QVERIFY(shop);
    QList<FakeResponse> booked;
    QList<QByteArray> sent;
    qsizetype noticesBefore = -1; // what the form told before the write (a line added)
    env.server.onMethod("POST", function, [&](const FakeRequest &req) {
        noticesBefore = env.notifier.shown().size();
        booked.append(shop(req));
        const FakeResponse instead = lostAnswer(loss, booked.constLast());
        sent.append(instead.body);
        return instead;
    });

    const std::optional<Started> started = start(write, env);
    QVERIFY2(started, "the write did not start");
    QVERIFY(started->armed);
    QTRY_VERIFY_WITH_TIMEOUT(!toldAbout(env, started->what).isEmpty(), 15000);

    // Booked once, by the shop's own route.
    QCOMPARE(env.server.requestsTo(function).size(), 1);
    QCOMPARE(booked.size(), 1);
    QCOMPARE(booked.constFirst().status, 200);
    const QByteArray answer = booked.constFirst().body;
    QVERIFY2(started->document.isEmpty() ? answer.toLower().contains("success") : answer.contains(started->document.toUtf8()),
             answer.constData());
    if (loss == Loss::NotUtf8At200)
        QVERIFY2(sent.constFirst() != answer && sent.constFirst().contains('\xff'), sent.constFirst().constData());

    // Nothing is left to send it again.
    QTRY_VERIFY_WITH_TIMEOUT(!started->armed(), 5000);

    // Told once, naming it, that it may have been recorded; it stands until
    // the cashier closes it, and nothing calls it failed or done.
    QTest::qWait(50);
    const QList<Told> told = toldAbout(env, started->what);
    QCOMPARE(told.size(), 1);
    const Told &notice = told.constFirst();
    QVERIFY2(notice.message.startsWith(started->what + QStringLiteral(": ")), qPrintable(notice.message));
    QVERIFY2(notice.message.contains(QStringLiteral("may ")), qPrintable(notice.message));
    QVERIFY(notice.stands);
    if (write == Write::Transfer) // what matters first, the cause after it
        QVERIFY2(notice.message.startsWith(started->what + QStringLiteral(": The transfer may have been recorded already")),
                 qPrintable(notice.message));
    // A gateway's answer is told by its status, in words; never its page.
    if (loss == Loss::Gateway504 || loss == Loss::Gateway502) {
        const QString status = ApiClient::statusWords(loss == Loss::Gateway504 ? 504 : 502);
        QVERIFY2(notice.message.contains(QStringLiteral("gateway answered ") + status), qPrintable(notice.message));
    }
    for (const RecordingNotifier::Shown &other : env.notifier.shown())
        QVERIFY2(!other.options.isError, qPrintable(other.message));
    for (const QString &text : readable(env, noticesBefore, started->screen)) {
        QVERIFY2(!hasMarkup(text), qPrintable(text));
        for (const char *word : {"fail", "error", "success", "was recorded"})
            QVERIFY2(!text.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(text));
    }

    // What shows it reloads.
    if (started->applied && started->appliedWhenLost)
        QTRY_VERIFY_WITH_TIMEOUT(started->applied(), 15000);
    QCOMPARE(env.server.requestsTo(function).size(), 1);
}

void TestLostAnswerForms::refusalLeavesTheFormOpen_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Refusal>("how");
    for (const auto &[name, write] : kForms) {
        QTest::addRow("%s, refusal thrown", name) << write << Refusal::Thrown;
        QTest::addRow("%s, refused by the shop", name) << write << Refusal::ByTheShop;
        QTest::addRow("%s, 503 page", name) << write << Refusal::Page503;
    }
}

// The server's own no, in its JSON or with a 503 page that turns the write
// away unhandled, is a refusal: told as one, in words and without markup,
// and the form stays open, ready for a correction.
void TestLostAnswerForms::refusalLeavesTheFormOpen()
{
    QFETCH(Write, write);
    QFETCH(Refusal, how);
    const std::unique_ptr<Env> shared = envFor(write);
    Env &env = *shared;
    const QString function = functionOf(write);
    const FakeHandler shop = env.server.route("POST", function);
    QVERIFY(shop);
    QList<FakeResponse> answered;
    qsizetype noticesBefore = -1; // what the form told before the write (a line added)
    env.server.onMethod("POST", function, [&](const FakeRequest &req) {
        noticesBefore = env.notifier.shown().size();
        switch (how) {
        case Refusal::Thrown:
            answered.append(refusal());
            break;
        case Refusal::ByTheShop: {
            FakeRequest unfit = req;
            unfit.body = "{}";
            unfit.query.clear();
            unfit.rawQuery.clear();
            answered.append(shop(unfit));
            break;
        }
        case Refusal::Page503:
            answered.append(FakeResponse::raw("<html><head><title>503 Service Temporarily Unavailable</title></head><body>"
                                              "<center><h1>503 Service Temporarily Unavailable</h1></center></body></html>",
                                              "text/html", 503));
            break;
        }
        return answered.constLast();
    });

    const std::optional<Started> started = start(write, env);
    QVERIFY2(started, "the write did not start");
    QVERIFY(started->armed);
    // Told, and the form back for a correction.
    const auto refusedTold = [&] {
        for (const RecordingNotifier::Shown &s : env.notifier.shown().mid(noticesBefore))
            if (s.options.isError)
                return true;
        if (started->screen)
            for (const QLabel *label : started->screen->findChildren<QLabel *>())
                if (label->isVisible() && label->objectName().contains(QLatin1String("Error")) && !label->text().isEmpty())
                    return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusedTold() && started->armed(), 15000);
    QTest::qWait(50);
    QVERIFY(started->screen && started->screen->isVisible());
    QVERIFY(started->armed());
    QCOMPARE(answered.size(), 1);
    QVERIFY2(answered.constFirst().status != 200 || !madeAt200(write), answered.constFirst().body.constData());

    // A refusal, in words: neither a doubt nor a success, and no markup.
    for (const QString &text : readable(env, noticesBefore, started->screen)) {
        QVERIFY2(!hasMarkup(text), qPrintable(text));
        for (const char *word : {"may have been", "success", "was recorded"})
            QVERIFY2(!text.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(text));
    }
    QCOMPARE(env.server.requestsTo(function).size(), 1);
}

QTEST_MAIN(TestLostAnswerForms)
#include "tst_LostAnswerForms.moc"
