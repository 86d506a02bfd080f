// A write whose answer is lost after the server booked it: the screen that
// sent it neither stays ready to send the same write again nor calls it
// failed, the cashier is told once, naming it, that it may have been
// recorded, and what shows it follows. Only the server's own answer, read
// whole, says booked or refused: a gateway's page in its place, or an answer
// that cannot be read whole, is as good as none, and its own answer that says
// neither yes nor no leaves the write as unsure; its no, in any of the words
// its functions refuse with, is a refusal told in its words. Every form that
// posts, against the sample shop's own routes.
#include "WritesOnScreens.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>
#include <algorithm>

// How a write is refused: as the server throws a refusal, by the sample
// shop's own route given a body it cannot take, turned away unhandled with a
// 503 page, or by the server's own answer with status 200 in one of the words
// its functions refuse with (OwnAnswers::refusals()).
enum class Refusal { Thrown, ByTheShop, Page503, InItsWords };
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
    void answerSayingNeitherLeavesNothingArmed_data();
    void answerSayingNeitherLeavesNothingArmed();
    // The server's no with status 200 in its words, split in two so that
    // each runs inside the program's time limit.
    void refusalByItsStatusLeavesTheFormOpen_data();
    void refusalByItsStatusLeavesTheFormOpen();
    void refusalByErrorOrSuccessLeavesTheFormOpen_data();
    void refusalByErrorOrSuccessLeavesTheFormOpen();

private:
    static void refusalRows(bool byStatus);
    static void checkAnswerLost(Write write, Loss loss);
    static void checkRefused(Write write, Refusal how, const QString &words = {});
};

namespace {

// How long a row may wait for what its write leads to. A healthy row ends
// its wait as soon as what it waits for comes, however busy the machine: it
// may wait the whole row's time. Once a row of the table has run out, a fault
// may reach every form and make every row wait for what never comes: the
// rows after it wait a short time each, so that such a table still fails row
// by row to its end, well inside the program's time limit.
class RowClock
{
public:
    void startTable(qsizetype) { m_ranOut = false; }
    QDeadlineTimer startRow() const { return QDeadlineTimer(m_ranOut ? kLeastMs : kMostMs); }
    // A wait of the table ended without what it waited for.
    void ranOut() { m_ranOut = true; }

private:
    static constexpr qint64 kMostMs = 30000;
    static constexpr qint64 kLeastMs = 2000;
    bool m_ranOut = false;
};

RowClock rowClock;

// Waits until `done` holds or the row's time is up; unlike QTRY_*, a wait
// that runs out ends at once.
template <typename F>
bool waitUntil(F done, const QDeadlineTimer &row)
{
    if (QTest::qWaitFor(done, int(std::max<qint64>(row.remainingTime(), 0))) || done())
        return true;
    rowClock.ranOut();
    return false;
}

} // namespace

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
    qsizetype rows = 0;
    for (const auto &[name, write] : kForms) {
        QTest::addRow("%s, connection dropped", name) << write << Loss::Dropped;
        QTest::addRow("%s, gateway's 504", name) << write << Loss::Gateway504;
        QTest::addRow("%s, gateway's 502", name) << write << Loss::Gateway502;
        rows += 3;
        // The shop's own answer, whole, whose status says neither yes nor no.
        if (saidByItsStatus(write)) {
            QTest::addRow("%s, status garbled", name) << write << Loss::StatusGarbled;
            QTest::addRow("%s, status missing", name) << write << Loss::StatusMissing;
            rows += 2;
        }
    }
    rowClock.startTable(rows);
}

// No answer comes back, a gateway's page in its place, or the shop's own
// answer with its status garbled or missing.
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
    // Also where status 200 alone makes the write (an expense claim, a
    // payment against an invoice, a return, a void, a new customer): only with
    // the server's own JSON, read whole.
    for (const auto &[name, write] : kForms) {
        QTest::addRow("%s, 200 with a page", name) << write << Loss::Page200;
        QTest::addRow("%s, 200 cut short", name) << write << Loss::CutShort200;
        QTest::addRow("%s, 200 empty", name) << write << Loss::Empty200;
        QTest::addRow("%s, 200 with a name not UTF-8", name) << write << Loss::NotUtf8At200;
    }
    rowClock.startTable(kForms.size() * 4);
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

    const QDeadlineTimer row = rowClock.startRow();
    const std::optional<Started> started = start(write, env);
    QVERIFY2(started, "the write did not start");
    QVERIFY(started->armed);
    QVERIFY2(waitUntil([&] { return !toldAbout(env, started->what).isEmpty(); }, row),
             qPrintable(QStringLiteral("nothing told of ") + started->what + QStringLiteral("; told: ")
                        + env.notifier.messages().join(u'|')));

    // Booked once, by the shop's own route.
    QCOMPARE(env.server.requestsTo(function).size(), 1);
    QCOMPARE(booked.size(), 1);
    QCOMPARE(booked.constFirst().status, 200);
    const QByteArray answer = booked.constFirst().body;
    QVERIFY2(started->document.isEmpty() ? answer.toLower().contains("success") : answer.contains(started->document.toUtf8()),
             answer.constData());
    if (loss == Loss::NotUtf8At200)
        QVERIFY2(sent.constFirst() != answer && sent.constFirst().contains('\xff'), sent.constFirst().constData());
    if (loss == Loss::StatusGarbled || loss == Loss::StatusMissing)
        QVERIFY2(sent.constFirst() != answer && QJsonDocument::fromJson(sent.constFirst()).isObject(),
                 sent.constFirst().constData());

    // Nothing is left to send it again.
    QVERIFY2(waitUntil([&] { return !started->armed(); }, row), "the form stays ready to send it again");

    // Told once, at once, naming it, that it may have been recorded; it
    // stands until the cashier closes it, and nothing calls it failed or done.
    QTest::qWait(50);
    const QList<Told> told = toldAbout(env, started->what);
    QCOMPARE(told.size(), 2);
    const Told &notice = told.constLast();
    QVERIFY(!told.constFirst().stands && told.constFirst().message == notice.message);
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
        QVERIFY2(waitUntil([&] { return started->applied(); }, row), "what shows it did not follow");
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
    rowClock.startTable(kForms.size() * 3);
}

// The server's own no, in its JSON or with a 503 page that turns the write
// away unhandled, is a refusal: told as one, in words and without markup,
// and the form stays open, ready for a correction.
void TestLostAnswerForms::refusalLeavesTheFormOpen()
{
    QFETCH(Write, write);
    QFETCH(Refusal, how);
    checkRefused(write, how);
}

void TestLostAnswerForms::answerSayingNeitherLeavesNothingArmed_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Loss>("loss");
    // Also where status 200 alone makes the write: an empty `message` says
    // nothing, nor does one of another shape.
    for (const auto &[name, write] : kForms)
        for (const auto &[kind, loss] : saysNeither())
            QTest::addRow("%s, %s", name, qPrintable(kind)) << write << loss;
    rowClock.startTable(kForms.size() * saysNeither().size());
}

// The shop books the write, and the server's own JSON comes back whole in
// place of its answer, saying neither yes nor no: it may have been booked.
void TestLostAnswerForms::answerSayingNeitherLeavesNothingArmed()
{
    QFETCH(Write, write);
    QFETCH(Loss, loss);
    checkAnswerLost(write, loss);
}

void TestLostAnswerForms::refusalRows(bool byStatus)
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("words");
    qsizetype rows = 0;
    for (const auto &[name, write] : kForms)
        for (const QString &words : OwnAnswers::refusals())
            if (words.contains(QLatin1String("status")) == byStatus) {
                QTest::addRow("%s, %s", name, qPrintable(words)) << write << words;
                ++rows;
            }
    rowClock.startTable(rows);
}

void TestLostAnswerForms::refusalByItsStatusLeavesTheFormOpen_data()
{
    refusalRows(true);
}

// The server's no with status 200, in any of the words its functions refuse
// with, also where status 200 alone makes the write: a refusal, told in the
// server's own words, and the form stays open. Here by its `status` "error",
// "Error" or "failed".
void TestLostAnswerForms::refusalByItsStatusLeavesTheFormOpen()
{
    QFETCH(Write, write);
    QFETCH(QString, words);
    checkRefused(write, Refusal::InItsWords, words);
}

void TestLostAnswerForms::refusalByErrorOrSuccessLeavesTheFormOpen_data()
{
    refusalRows(false);
}

// The same, by its `error` or by `success` false.
void TestLostAnswerForms::refusalByErrorOrSuccessLeavesTheFormOpen()
{
    QFETCH(Write, write);
    QFETCH(QString, words);
    checkRefused(write, Refusal::InItsWords, words);
}

void TestLostAnswerForms::checkRefused(Write write, Refusal how, const QString &words)
{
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
        case Refusal::InItsWords:
            answered.append(OwnAnswers::refusal(words));
            break;
        }
        return answered.constLast();
    });

    const QDeadlineTimer row = rowClock.startRow();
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
    QVERIFY2(waitUntil([&] { return refusedTold() && started->armed(); }, row),
             qPrintable(QStringLiteral("not told as a refusal with the form ready; told: ") + env.notifier.messages().join(u'|')));
    QTest::qWait(50);
    QVERIFY(started->screen && started->screen->isVisible());
    QVERIFY(started->armed());
    QCOMPARE(answered.size(), 1);

    // A refusal, in words: neither a doubt nor a success, and no markup.
    const QStringList told = readable(env, noticesBefore, started->screen);
    for (const QString &text : told) {
        QVERIFY2(!hasMarkup(text), qPrintable(text));
        for (const char *word : {"may have been", "success", "was recorded"})
            QVERIFY2(!text.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(text));
    }
    // The server's words, where it gave them in its JSON.
    if (how == Refusal::InItsWords)
        QVERIFY2(std::any_of(told.begin(), told.end(), [](const QString &t) { return t.contains(OwnAnswers::kRefusal); }),
                 qPrintable(told.join(u'|')));
    QCOMPARE(env.server.requestsTo(function).size(), 1);
}

QTEST_MAIN(TestLostAnswerForms)
#include "tst_LostAnswerForms.moc"
