// Every write to the server belongs to the program, not to the screen that
// started it: each screen is closed or cancelled while its answer is held by
// the sample shop's own route, and what became of the write is still applied
// and told afterwards, naming it (booked: the document the server made;
// refused, or no answer: a failure that stays until it is closed).
#include "WritesOnScreens.h"

#include <QtTest>

class TestWritesOutliveScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toldAfterTheScreenClosed_data();
    void toldAfterTheScreenClosed();
    void openInvoiceFollowsAnAnswerLost_data();
    void openInvoiceFollowsAnAnswerLost();
};


void TestWritesOutliveScreens::toldAfterTheScreenClosed_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Answer>("answer");
    const QList<QPair<const char *, Write>> writes{
        {"statement payment", Write::StatementPayment},
        {"receive-payment sheet", Write::SheetPayment},
        {"pay now", Write::PayNow},
        {"return", Write::Return},
        {"void", Write::Void},
        {"expense claim", Write::ExpenseClaim},
        {"excess cash", Write::ExcessCash},
        {"supplier payment", Write::SupplierPayment},
        {"direct supplier payment", Write::DirectSupplierPayment},
        {"purchase invoice", Write::Purchase},
        {"material request", Write::MaterialRequest},
        {"approval", Write::Approval},
        {"stop", Write::Stop},
        {"transfer", Write::Transfer},
    };
    for (const auto &[name, write] : writes) {
        QTest::addRow("%s, booked", name) << write << Answer::Booked;
        QTest::addRow("%s, refused", name) << write << Answer::Refused;
        QTest::addRow("%s, refused by the shop", name) << write << Answer::Unfit;
        QTest::addRow("%s, answer lost", name) << write << Answer::Lost;
    }
}

void TestWritesOutliveScreens::toldAfterTheScreenClosed()
{
    QFETCH(Write, write);
    QFETCH(Answer, answer);
    const std::unique_ptr<Env> shared = envFor(write);
    Env &env = *shared;

    // The shop's own route books the write when it arrives; its answer waits.
    const QString function = functionOf(write);
    const FakeHandler shop = env.server.route("POST", function);
    QVERIFY(shop);
    FakeGate gate;
    env.server.onMethod("POST", function, [&](const FakeRequest &req) {
        if (answer == Answer::Refused)
            return refusal().heldBy(gate);
        if (answer == Answer::Unfit) {
            FakeRequest unfit = req;
            unfit.body = "{}";
            unfit.query.clear();
            unfit.rawQuery.clear();
            return shop(unfit).heldBy(gate);
        }
        FakeResponse booked = shop(req);
        return answer == Answer::Lost ? FakeResponse::drop().heldBy(gate) : booked.heldBy(gate);
    });

    const std::optional<Started> started = start(write, env);
    QVERIFY2(started, "the write did not start");
    QVERIFY(!started->what.isEmpty());
    QVERIFY(started->screen && started->screen->isVisible());
    started->close();
    // Closed: no longer on screen, whatever stays open behind it.
    QTRY_VERIFY(!started->screen || !started->screen->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    env.notifier.clear();
    gate.open();

    // One notice, naming the write. A screen that follows the write (the
    // requests viewer reloading) may tell its own news before or after it.
    const auto aboutTheWrite = [&env, &started] { return toldAbout(env, started->what); };
    QTRY_VERIFY_WITH_TIMEOUT(!aboutTheWrite().isEmpty(), 15000);
    const Told told = aboutTheWrite().constFirst();
    if (answer == Answer::Booked) {
        const QString recorded = started->what + QStringLiteral(" was recorded");
        if (started->document.isEmpty())
            QCOMPARE(told.message, recorded + u'.');
        else
            QVERIFY2(QRegularExpression(QStringLiteral("^%1 as %2\\S+\\.$")
                                            .arg(QRegularExpression::escape(recorded), QRegularExpression::escape(started->document)))
                         .match(told.message)
                         .hasMatch(),
                     qPrintable(told.message));
        QVERIFY(!told.isError && !told.stands);
    } else {
        QVERIFY2(told.message.startsWith(started->what + QStringLiteral(": ")), qPrintable(told.message));
        if (answer == Answer::Lost) {
            // Perhaps recorded: it stands until the cashier closes it.
            QVERIFY(told.stands);
            QVERIFY2(told.message.contains(QStringLiteral("may have")), qPrintable(told.message));
        } else {
            QVERIFY(told.isError && !told.stands);
        }
    }
    QCOMPARE(env.server.requestsTo(function).size(), 1); // never sent again

    // What follows the write is applied, also without its screen.
    const bool follows = answer == Answer::Booked || (answer == Answer::Lost && started->appliedWhenLost);
    if (started->applied && follows)
        QTRY_VERIFY_WITH_TIMEOUT(started->applied(), 15000);
    // Nothing else claims or denies it (what follows may report a reload),
    // and a write the server refused is followed by nothing.
    QTest::qWait(50);
    QCOMPARE(aboutTheWrite().size(), 1);
    for (const RecordingNotifier::Shown &other : env.notifier.shown())
        QVERIFY2(other.message == told.message || !other.options.isError, qPrintable(other.message));
    if (started->applied && !follows)
        QVERIFY(!started->applied());
}

void TestWritesOutliveScreens::openInvoiceFollowsAnAnswerLost_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("status"); // the invoice's status on the server afterwards
    // Booked only after the records were read again for the doubt (its worker
    // was still at it when the answer was lost): the invoice follows the next
    // reading of the records, whenever that comes, not only the first.
    QTest::addColumn<bool>("bookedLate");
    QTest::newRow("void") << Write::Void << QStringLiteral("Cancelled") << false;
    QTest::newRow("return of every item") << Write::Return << QStringLiteral("Returned") << true;
}

// The server books a void or return of the open invoice, but its answer is
// lost: the invoice on screen shows what the server now holds and offers no
// action it no longer allows, and the warning that it may have been done
// stays until it is closed.
void TestWritesOutliveScreens::openInvoiceFollowsAnAnswerLost()
{
    QFETCH(Write, write);
    QFETCH(QString, status);
    QFETCH(bool, bookedLate);
    Env env(QStringLiteral("User"));
    sampleSalesRecords(*env.backend).seedDemo(env.clock.today());
    const QString function = functionOf(write);
    const FakeHandler shop = env.server.route("POST", function);
    QVERIFY(shop);
    std::optional<FakeRequest> held;
    env.server.onMethod("POST", function, [shop, bookedLate, &held](const FakeRequest &req) {
        if (bookedLate)
            held = req;
        else
            shop(req); // booked
        return FakeResponse::drop();
    });

    QPointer<InvoiceDetailPopup> popup = env.openSale();
    QVERIFY(popup);
    const QString before = popup->invoice().value(QStringLiteral("status")).toString();
    QVERIFY(before != status);
    QVERIFY(popup->findChild<QPushButton *>(QStringLiteral("VoidButton")));
    QVERIFY(popup->findChild<QPushButton *>(QStringLiteral("PayNowButton")));
    env.notifier.clear();
    QPointer<SalesReturnDialog> returning;
    if (write == Write::Void) {
        popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
        env.confirm("VoidConfirmation");
    } else {
        popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
        env.confirm("ReturnConfirmation");
        QTRY_VERIFY((returning = shown<SalesReturnDialog>(&env.window)));
        QTest::mouseClick(returning->returnAllButton(), Qt::LeftButton);
        QTest::mouseClick(returning->processButton(), Qt::LeftButton);
    }
    const QString what = write == Write::Void ? QStringLiteral("Void of invoice %1 of UGX 120,000").arg(kSale)
                                              : QStringLiteral("Return of UGX 120,000 on invoice ") + kSale;
    // The warning stands until the cashier closes it.
    const auto warning = [&env, &what]() -> std::optional<QString> {
        for (const QString &text : env.notifier.untilClosedTexts())
            if (text.startsWith(what + QStringLiteral(": ")))
                return text;
        return std::nullopt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(warning().has_value(), 15000);
    QVERIFY2(warning()->contains(QStringLiteral("may have been recorded")), qPrintable(*warning()));
    if (returning)
        returning->reject(); // the cashier leaves the return dialog
    if (bookedLate) {
        // The records read again for the doubt still hold the invoice as it was.
        QTRY_VERIFY_WITH_TIMEOUT(!env.sheet->workspace().isLoading() && env.server.inFlight() == 0, 15000);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->invoice().value(QStringLiteral("status")).toString(), before);
        // The server books it now; the records are read again later (another
        // screen's write, a refresh).
        QVERIFY(held);
        shop(*held);
        env.sales.notifyChanged();
    }

    // The invoice still open reads as the server holds it, with nothing more to do.
    QTRY_COMPARE_WITH_TIMEOUT(popup->invoice().value(QStringLiteral("status")).toString(), status, 15000);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("Info:Status"))->text(), status);
    for (const char *action : {"VoidButton", "ReturnButton", "PayNowButton"})
        QVERIFY2(!popup->findChild<QPushButton *>(QLatin1String(action)), action);
    QCOMPARE(env.server.requestsTo(function).size(), 1);
}

QTEST_MAIN(TestWritesOutliveScreens)
#include "tst_WritesOutliveScreens.moc"
