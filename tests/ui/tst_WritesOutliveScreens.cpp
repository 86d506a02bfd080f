// Every write to the server belongs to the program, not to the screen that
// started it, and what came of it to the user who made it: each screen is
// closed or cancelled while its answer is held by the sample shop's own
// route, and what became of the write is still applied and told afterwards,
// naming it (booked: the document the server made; refused: a failure; no
// answer: a doubt that stands until it is closed), to its maker alone: at
// once when the maker is there when the answer comes, at the maker's next
// sign-in when another user or nobody is, also after a restart; never to the
// other user, never on the sign-in page. Signing out while it is being sent
// asks first, naming it.
#include "NextStart.h"
#include "WritesOnScreens.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/widgets/SignOutGate.h"

#include <QtTest>

namespace {

// Who is signed in when the answer comes.
enum class Who { Maker, Another, Nobody };

const QString kMember = QStringLiteral("okello@nuvex.test");

// The maker's account type: a team member's for the sales records' writes.
QString typeFor(Write w)
{
    return w == Write::PayNow || w == Write::Return || w == Write::Void ? QStringLiteral("User") : QStringLiteral("Admin");
}

} // namespace

Q_DECLARE_METATYPE(Who)

// Every write that can outlive its screen, in two halves (so that the
// program runs in parts side by side): what is taken and paid at the till,
// and what the back office books.
const QList<QPair<const char *, Write>> kTillWrites{
    {"statement payment", Write::StatementPayment},
    {"receive-payment sheet", Write::SheetPayment},
    {"new customer", Write::NewCustomer},
    {"pay now", Write::PayNow},
    {"return", Write::Return},
    {"void", Write::Void},
    {"expense claim", Write::ExpenseClaim},
    {"excess cash", Write::ExcessCash},
};
const QList<QPair<const char *, Write>> kOfficeWrites{
    {"supplier payment", Write::SupplierPayment},
    {"direct supplier payment", Write::DirectSupplierPayment},
    {"purchase invoice", Write::Purchase},
    {"material request", Write::MaterialRequest},
    {"approval", Write::Approval},
    {"stop", Write::Stop},
    {"transfer", Write::Transfer},
    {"company settings", Write::CompanySettings},
};

// The table of `writes` × their outcomes, with `who` there when the answer comes.
void outcomeRows(const QList<QPair<const char *, Write>> &writes, Who who)
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Who>("who");
    for (const auto &[name, write] : writes) {
        QTest::addRow("%s, booked", name) << write << Answer::Booked << who;
        QTest::addRow("%s, refused", name) << write << Answer::Refused << who;
        QTest::addRow("%s, answer lost", name) << write << Answer::Lost << who;
        // The shop's own refusal of a body without the members it needs (its
        // company record takes whatever it is sent).
        if (who == Who::Maker && write != Write::CompanySettings)
            QTest::addRow("%s, refused by the shop", name) << write << Answer::Unfit << who;
    }
}

class TestWritesOutliveScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One table (every write × its outcomes × who is there when the answer
    // comes), in parts.
    void toldAtOnceToItsMakerAtTheTill_data() { outcomeRows(kTillWrites, Who::Maker); }
    void toldAtOnceToItsMakerAtTheTill() { toldToItsMakerAlone(); }
    void toldAtOnceToItsMakerInTheOffice_data() { outcomeRows(kOfficeWrites, Who::Maker); }
    void toldAtOnceToItsMakerInTheOffice() { toldToItsMakerAlone(); }
    void keptForItsMakerFromAnotherAtTheTill_data() { outcomeRows(kTillWrites, Who::Another); }
    void keptForItsMakerFromAnotherAtTheTill() { toldToItsMakerAlone(); }
    void keptForItsMakerFromAnotherInTheOffice_data() { outcomeRows(kOfficeWrites, Who::Another); }
    void keptForItsMakerFromAnotherInTheOffice() { toldToItsMakerAlone(); }
    void keptForItsMakerFromTheSignInPageAtTheTill_data() { outcomeRows(kTillWrites, Who::Nobody); }
    void keptForItsMakerFromTheSignInPageAtTheTill() { toldToItsMakerAlone(); }
    void keptForItsMakerFromTheSignInPageInTheOffice_data() { outcomeRows(kOfficeWrites, Who::Nobody); }
    void keptForItsMakerFromTheSignInPageInTheOffice() { toldToItsMakerAlone(); }
    void openInvoiceFollowsAnAnswerLost_data();
    void openInvoiceFollowsAnAnswerLost();

private:
    static void toldToItsMakerAlone();
};

void TestWritesOutliveScreens::toldToItsMakerAlone()
{
    QFETCH(Write, write);
    QFETCH(Answer, answer);
    QFETCH(Who, who);
    const std::unique_ptr<Env> shared = envFor(write);
    Env &env = *shared;
    const QString maker = env.notifier.untilClosed().user();
    QVERIFY(!maker.isEmpty());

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

    // Signing out while it is being sent asks first, naming it.
    QCoro::Task<bool> signingOut = confirmSignOut(&env.window, env.ctx);
    ConfirmationOverlay *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<ConfirmationOverlay *>()) != nullptr);
    const QString question = ask->findChild<QLabel *>(QStringLiteral("confirmationMessage"))->text();
    QVERIFY2(question.contains(started->what) && question.endsWith(QStringLiteral("Sign out anyway?")), qPrintable(question));
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Still being sent"));
    QTest::mouseClick(who == Who::Maker ? ask->cancelButton() : ask->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(signingOut.isReady());
    QCOMPARE(QCoro::waitFor(std::move(signingOut)), who != Who::Maker);
    if (who != Who::Maker) {
        QCoro::waitFor(env.auth->logout());
        if (who == Who::Another)
            env.signIn(QStringLiteral("User"), QStringLiteral("Okello Peter"), kMember);
    }
    env.notifier.clear();
    gate.open();

    // Told once it came: nothing of it is under way any more.
    QTRY_VERIFY_WITH_TIMEOUT(env.notifier.untilClosed().underWay(maker).isEmpty(), 15000);
    QTest::qWait(50);
    QCOMPARE(postsTo(env.server, function), 1); // never sent again

    // The words that tell it, whoever reads them.
    const auto isTheOutcome = [&](const QString &text) {
        if (answer == Answer::Booked) {
            const QString recorded = started->what + QStringLiteral(" was recorded");
            if (started->document.isEmpty())
                return text == recorded + u'.';
            return QRegularExpression(QStringLiteral("^%1 as %2\\S+\\.$")
                                          .arg(QRegularExpression::escape(recorded),
                                               QRegularExpression::escape(started->document)))
                .match(text)
                .hasMatch();
        }
        if (!text.startsWith(started->what + QStringLiteral(": ")))
            return false;
        return answer != Answer::Lost || text.contains(QStringLiteral("may have"));
    };
    const QList<RecordingNotifier::Shown> toasts = noticesAbout(env, started->what);
    const QStringList standing = env.notifier.standingTexts().filter(started->what);
    if (who == Who::Maker) {
        // At once, where the maker looks: one toast naming it.
        QCOMPARE(toasts.size(), 1);
        const RecordingNotifier::Shown &toast = toasts.constFirst();
        QVERIFY2(isTheOutcome(toast.message), qPrintable(toast.message));
        QCOMPARE(toast.options.isError, answer == Answer::Refused || answer == Answer::Unfit);
        QCOMPARE(toast.options.warning, answer == Answer::Lost);
        // A doubt also stands until the maker has checked; nothing else does.
        QCOMPARE(standing.size(), answer == Answer::Lost ? 1 : 0);
        if (answer == Answer::Lost)
            QCOMPARE(standing.constFirst(), toast.message);
        // Nothing else claims or denies it (what follows may report a reload).
        for (const RecordingNotifier::Shown &other : env.notifier.shown())
            QVERIFY2(other.message == toast.message || !other.options.isError, qPrintable(other.message));
        // What follows the write is applied, also without its screen.
        const bool follows = answer == Answer::Booked || (answer == Answer::Lost && started->appliedWhenLost);
        if (started->applied && follows)
            QTRY_VERIFY_WITH_TIMEOUT(started->applied(), 15000);
        if (started->applied && !follows)
            QVERIFY(!started->applied());
    } else {
        // Neither the other user nor the sign-in page learns anything of it.
        for (const RecordingNotifier::Shown &t : toasts)
            QFAIL(qPrintable(QStringLiteral("told to another: ") + t.message));
        QVERIFY2(standing.isEmpty(), qPrintable(standing.join(u'|')));
    }

    // The program started again: it stands for its maker when it was not
    // told to them, and for nobody else.
    const QString makerType = typeFor(write);
    NextStart next(env);
    QCOMPARE(next.auth.isLoggedIn(), who != Who::Nobody);
    if (who != Who::Maker)
        QVERIFY2(next.standing().filter(started->what).isEmpty(), qPrintable(next.standing().join(u'|')));
    next.signIn(QString::fromLatin1(SampleBackend::kDemoUser), QStringLiteral("Jane Achieng"), makerType);
    const QStringList kept = next.standing().filter(started->what);
    if (who == Who::Maker && answer != Answer::Lost) {
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(u'|')));
    } else {
        QCOMPARE(kept.size(), 1);
        QVERIFY2(isTheOutcome(kept.constFirst()), qPrintable(kept.constFirst()));
    }
    next.signIn(kMember, QStringLiteral("Okello Peter"), QStringLiteral("User"));
    QVERIFY2(next.standing().filter(started->what).isEmpty(), qPrintable(next.standing().join(u'|')));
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
    QCOMPARE(postsTo(env.server, function), 1);
}

QTEST_MAIN(TestWritesOutliveScreens)
#include "tst_WritesOutliveScreens.moc"
