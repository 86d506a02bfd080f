// A write whose answer is lost after the server booked it: the screen that
// sent it neither stays ready to send the same write again nor calls it
// failed, the cashier is told once, naming it, that it may have been
// recorded, and what shows it follows. Every form that posts, against the
// sample shop's own routes.
#include "WritesOnScreens.h"

#include <QtTest>

class TestLostAnswerForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lostAnswerLeavesNothingArmed_data();
    void lostAnswerLeavesNothingArmed();
};

void TestLostAnswerForms::lostAnswerLeavesNothingArmed_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Loss>("loss");
    const QList<QPair<const char *, Write>> forms{
        {"statement's receive payment", Write::StatementPayment},
        {"sales workspace's receive payment", Write::SheetPayment},
        {"pay now", Write::PayNow},
        {"return", Write::Return},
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
    for (const auto &[name, write] : forms) {
        QTest::addRow("%s, connection dropped", name) << write << Loss::Dropped;
        // An expense claim, a payment or a return answered with status 200
        // was made, whatever the body says: that answer is not lost.
        if (write != Write::ExpenseClaim && write != Write::PayNow && write != Write::Return)
            QTest::addRow("%s, answer unreadable", name) << write << Loss::Unreadable;
    }
}

// The shop books the write, but its answer never reaches the program: the
// form neither stays ready to send the same write again nor calls it failed.
// The cashier is told once, naming it, that it may have been recorded, and
// what shows it follows.
void TestLostAnswerForms::lostAnswerLeavesNothingArmed()
{
    QFETCH(Write, write);
    QFETCH(Loss, loss);
    const std::unique_ptr<Env> shared = envFor(write);
    Env &env = *shared;
    const QString function = functionOf(write);
    const FakeHandler shop = env.server.route("POST", function);
    QVERIFY(shop);
    QList<FakeResponse> booked;
    env.server.onMethod("POST", function, [&](const FakeRequest &req) {
        booked.append(shop(req));
        return loss == Loss::Dropped ? FakeResponse::drop()
                                     : FakeResponse::raw("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
    });

    const std::optional<Started> started = start(write, env);
    QVERIFY2(started, "the write did not start");
    QVERIFY(started->armed);
    QTRY_VERIFY_WITH_TIMEOUT(!noticesAbout(env, started->what).isEmpty(), 15000);

    // Booked once, by the shop's own route.
    QCOMPARE(env.server.requestsTo(function).size(), 1);
    QCOMPARE(booked.size(), 1);
    QCOMPARE(booked.constFirst().status, 200);
    const QByteArray answer = booked.constFirst().body;
    QVERIFY2(started->document.isEmpty() ? answer.toLower().contains("success") : answer.contains(started->document.toUtf8()),
             answer.constData());

    // Nothing is left to send it again.
    QTRY_VERIFY_WITH_TIMEOUT(!started->armed(), 5000);

    // Told once, naming it, that it may have been recorded; the notice stays
    // until it is closed, and nothing calls it failed or done.
    QTest::qWait(50);
    const QList<RecordingNotifier::Shown> told = noticesAbout(env, started->what);
    QCOMPARE(told.size(), 1);
    const RecordingNotifier::Shown &notice = told.constFirst();
    QVERIFY2(notice.message.startsWith(started->what + QStringLiteral(": ")), qPrintable(notice.message));
    QVERIFY2(notice.message.contains(QStringLiteral("may ")), qPrintable(notice.message));
    QVERIFY2(!notice.message.contains(QStringLiteral("Error:")), qPrintable(notice.message));
    QVERIFY(notice.options.isError && notice.options.sticky);
    if (write == Write::Transfer) // what matters first, the cause after it
        QVERIFY2(notice.message.startsWith(started->what + QStringLiteral(": The transfer may have been recorded already")),
                 qPrintable(notice.message));
    for (const RecordingNotifier::Shown &other : env.notifier.shown())
        QVERIFY2(other.message == notice.message || !other.options.isError, qPrintable(other.message));

    // What shows it reloads.
    if (started->applied && started->appliedWhenLost)
        QTRY_VERIFY_WITH_TIMEOUT(started->applied(), 15000);
    QCOMPARE(env.server.requestsTo(function).size(), 1);
}

QTEST_MAIN(TestLostAnswerForms)
#include "tst_LostAnswerForms.moc"
