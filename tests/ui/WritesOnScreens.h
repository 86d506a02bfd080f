/*
 * Turns one value of Write into a running case: envFor() builds a signed-in Env with the data that
 * write needs, and start() drives the real widgets until one POST has reached the fake server. The
 * Started it returns lets a test close the screen, ask whether the follow-up was applied and ask
 * whether the write could be sent again. lostAnswer() and refusal() make replies other than the
 * shop's yes, and toldAbout() gathers what the cashier was told. The closures in Started refer to
 * the Env, so the Env has to outlive it.
 */
#pragma once

// The screens that write to the server, each opened and its write started
// against the sample shop's own routes, for the tests of what becomes of a
// write whatever its screen does meanwhile. Included by one test program at
// a time: everything here is its own.
#include "OwnAnswers.h"
#include "SampleCustomers.h"
#include "SampleExpenses.h"
#include "SampleSalesRecords.h"
#include "SampleStatement.h"
#include "SampleSupplierStatement.h"
#include "SamplePurchasing.h"
#include "ShellTestEnv.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/customers/CustomerDataService.h"
#include "core/pos/PosLayoutRules.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "core/purchasing/PurchaseRecords.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/sales/SalesEvents.h"
#include "core/sales/SalesWorkspace.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/StockRequestService.h"
#include "core/transfers/StockSuggestionModel.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/company/CompanySettingsDialog.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseAddTab.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/sales/ReceivePaymentDialogs.h"
#include "ui/sales/WorkspaceWideLayout.h"
#include "ui/transfers/MaterialRequestApproveDialog.h"
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialRequestStopDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/StockItemRows.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "ui/widgets/SalesRecordCard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Each value needs a function name in functionOf() and a case in start(), and envFor() picks the
// user type and the seeded data by it. A value without a case would get an empty function name and
// std::nullopt.
enum class Write {
    StatementPayment,
    SheetPayment,
    PayNow,
    Return,
    Void,
    ExpenseClaim,
    ExcessCash,
    SupplierPayment,
    DirectSupplierPayment,
    Purchase,
    MaterialRequest,
    Approval,
    Stop,
    Transfer,
    NewCustomer,
    CompanySettings,
};
// Refused: as a server throws a refusal. Unfit: the sample shop's own route
// given a body without the members it needs, refusing it as a server would.
enum class Answer { Booked, Refused, Unfit, Lost };
// How the answer to a write the shop booked is lost: the connection drops
// before it comes back, a gateway answers in the shop's place, what comes
// back with status 200 cannot be read whole (a page, JSON cut short, nothing,
// a member name with a byte that is not UTF-8), the shop's own answer comes
// whole but the member that says yes or no is garbled or missing, or the
// server's own JSON comes in its place saying neither yes nor no (an empty
// `message`, a list, a text, a number: OwnAnswers::neither()).
enum class Loss {
    Dropped,
    Gateway504,
    Gateway502,
    Page200,
    CutShort200,
    Empty200,
    NotUtf8At200,
    // This and StatusMissing rewrite the shop's parsed answer, so they need a booked body that is
    // a JSON object with a payload object under `message`. The other losses either cut or edit the
    // raw bytes or ignore the body.
    StatusGarbled,
    StatusMissing,
    EmptyMessage,
    ListMessage,
    TextMessage,
    NumberMessage
};

// The answers of the server's own that say neither, as Loss.
inline QList<QPair<QString, Loss>> saysNeither()
{
    // The pairing goes by position: the first kind is the empty message, then the list, the text
    // and the number. A change of order in OwnAnswers::neither() would put the wrong Loss on a
    // kind without any error, and fewer than four kinds would read past the end of the list.
    const QStringList kinds = OwnAnswers::neither();
    return {{kinds.at(0), Loss::EmptyMessage}, {kinds.at(1), Loss::ListMessage},
            {kinds.at(2), Loss::TextMessage}, {kinds.at(3), Loss::NumberMessage}};
}

// nginx's own pages, as it sends them when the server behind it is slow or down.
inline const QByteArray kNginx504 = "<html>\r\n<head><title>504 Gateway Time-out</title></head>\r\n<body>\r\n<center><h1>504 "
                                    "Gateway Time-out</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";
// Like the 504 page, this is HTML and not JSON, and lostAnswer() sends it with the matching
// status, so both the status and the body differ from an answer of the shop.
inline const QByteArray kNginx502 = "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
                                    "Gateway</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";

// What reaches the program in place of `booked`, the shop's own answer.
inline FakeResponse lostAnswer(Loss loss, const FakeResponse &booked)
{
    // The broken JSON answers keep the label of a sound one, so the label gives no hint that the
    // body cannot be used.
    const QByteArray json = "application/json";
    switch (loss) {
    case Loss::Dropped:
        return FakeResponse::drop();
    case Loss::Gateway504:
        return FakeResponse::raw(kNginx504, "text/html", 504);
    case Loss::Gateway502:
        return FakeResponse::raw(kNginx502, "text/html", 502);
    case Loss::Page200:
        return FakeResponse::raw("<html><body><h1>Welcome to nginx!</h1></body></html>", "text/html");
    case Loss::CutShort200:
        // Half of the bytes, rounded down: a body of 101 bytes is cut to 50. An object cut there
        // has lost its closing brace, so it no longer parses.
        return FakeResponse::raw(booked.body.left(booked.body.size() / 2), json);
    case Loss::Empty200:
        return FakeResponse::raw(QByteArray(), json);
    case Loss::NotUtf8At200: {
        // The shop's answer whole, but its payload's name carries a byte that
        // is not UTF-8: read with a stand-in letter, the answer would hold no
        // payload and read as a refusal of what was booked.
        QByteArray body = booked.body;
        // The literal is in two parts because a hex escape takes in every hex digit after it: in
        // one piece, the "a" of "age" would become part of the escape. The replacement acts on
        // every quoted "message" in the body, not only on the first.
        body.replace("\"message\"", "\"mess\xff" "age\"");
        return FakeResponse::raw(body, json);
    }
    case Loss::StatusGarbled:
    case Loss::StatusMissing: {
        // The member of the payload that says yes or no: garbled on the way
        // (a letter lost to a stand-in), or gone.
        QJsonObject top = QJsonDocument::fromJson(booked.body).object();
        // A copy, as QJsonObject is a value: changes to it reach the answer only because it is put
        // back under `message` below.
        QJsonObject payload = top.value(QLatin1String("message")).toObject();
        // `status` wins when the payload has it; otherwise `success` is taken as the deciding
        // member. This is what lets one case serve both kinds of answer that saidByItsStatus()
        // speaks of.
        const QString key = payload.contains(QLatin1String("status")) ? QStringLiteral("status") : QStringLiteral("success");
        if (loss == Loss::StatusMissing) {
            payload.remove(key);
        } else {
            const QJsonValue said = payload.value(key);
            // A bool is spelled out first, because a single letter can only be damaged in a text.
            // The member therefore changes its JSON type as well: `true` comes back as a string.
            QString text = said.isString() ? said.toString() : QString::fromLatin1(said.toBool() ? "true" : "false");
            text[text.size() / 2] = QChar(0xFFFD);
            payload.insert(key, text);
        }
        top.insert(QStringLiteral("message"), payload);
        return FakeResponse::raw(QJsonDocument(top).toJson(QJsonDocument::Compact), json);
    }
    case Loss::EmptyMessage:
    case Loss::ListMessage:
    case Loss::TextMessage:
    case Loss::NumberMessage:
        // saysNeither() is searched backwards, from the Loss to its kind, so that the pairing is
        // written down in one place only.
        for (const auto &[kind, which] : saysNeither())
            if (which == loss)
                return OwnAnswers::saysNeither(kind);
        // Reached only if no kind is paired with this loss; the answer is then a dropped
        // connection, as for a value outside the enum.
        break;
    }
    return FakeResponse::drop();
}

const QString kKato = QStringLiteral("Kato Traders");
// The figures matter below: start() expects the words "UGX 120,000" for the return and the void of
// this sale, and pays 5,000 of the 70,000 still open. The balance of 50,000 that envFor() gives
// the customer is a separate figure.
const QString kSale = QStringLiteral("ACC-SINV-2026-10002"); // Kato Traders, 120,000 of which 50,000 paid
const QString kNewCustomer = QStringLiteral("Zawadi Traders");  // not yet a customer of the shop

// The server's function each write posts to.
inline QString functionOf(Write w)
{
    // The names are compared with the requests the server received, so they keep the server's
    // spelling, "recieve" included. Where a service has a constant for its function, the constant
    // is used, so that the two cannot drift apart.
    switch (w) {
    case Write::StatementPayment:
    case Write::SheetPayment:
        // Both ways to take a customer's payment post to the same function, so a count of its
        // posts does not tell which screen sent it.
        return QStringLiteral("payment_entry.recieve_payment");
    case Write::PayNow:
        return QStringLiteral("payment_entry.create_payment");
    case Write::Return:
        return QStringLiteral("stock.sales_invoice_return.make_sales_invoice_return");
    case Write::Void:
        return QStringLiteral("invoice.cancel_invoice");
    case Write::ExpenseClaim:
        return QStringLiteral("post_expenses.create_self_expense");
    case Write::ExcessCash:
        return QStringLiteral("journal_entry.post_excess_cash");
    case Write::SupplierPayment:
        return QStringLiteral("stock.purchase_order.create_payment_for_purchase_invoices");
    case Write::DirectSupplierPayment:
        // A payment to a supplier without a purchase invoice goes to another function than one for
        // an invoice, though both start from the same dialog.
        return QStringLiteral("payment_entry.recieve_payment_supplier");
    case Write::Purchase:
        return QStringLiteral("stock.purchase_order.create_purchase_invoices_updated");
    case Write::MaterialRequest:
        return QString::fromLatin1(StockRequestService::kCreateRequestFunction);
    case Write::Approval:
        return QString::fromLatin1(MaterialRequestService::kApproveFunction);
    case Write::Stop:
        return QString::fromLatin1(MaterialRequestService::kStopFunction);
    case Write::Transfer:
        return QString::fromLatin1(StockRequestService::kCreateTransferFunction);
    case Write::NewCustomer:
        return QStringLiteral("customer.create_customer");
    case Write::CompanySettings:
        // The settings are read and saved through this one name; only the HTTP method tells a load
        // from a save, which is why postsTo() counts POST requests alone.
        return QStringLiteral("company_info.get_company_info");
    }
    return {};
}

// The writes whose answer says yes or no in one member of its payload (its
// `status`, or `success` for excess cash), and nothing else says it.
inline bool saidByItsStatus(Write w)
{
    // For these writes StatusGarbled and StatusMissing take away the only yes in the answer. The
    // writes left out are not decided by that member alone, so the same damage need not leave them
    // unsure. A new write has to be added here if its answer works the same way.
    return w == Write::StatementPayment || w == Write::SheetPayment || w == Write::ExcessCash || w == Write::Purchase
        || w == Write::MaterialRequest || w == Write::Approval || w == Write::Stop || w == Write::Transfer;
}

// A refusal as the server throws one.
inline FakeResponse refusal()
{
    const QJsonObject shown{{QStringLiteral("message"), QStringLiteral("Posting period is closed")}};
    // The messages are encoded twice, as Frappe sends them: each message is a JSON object written
    // as a string, the strings form an array, and the array is itself written as a string in
    // `_server_messages`. A reader has to parse the member, then each element, to reach "Posting
    // period is closed".
    const QJsonArray messages{QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact))};
    return FakeResponse::json(
        QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")},
                    {QStringLiteral("exception"), QStringLiteral("frappe.exceptions.ValidationError: Posting period is closed")},
                    {QStringLiteral("_server_messages"), QString::fromUtf8(QJsonDocument(messages).toJson(QJsonDocument::Compact))}},
        417);
}

// The few catalogue items the stock forms offer.
inline QList<ItemRecord> stockItems()
{
    // One unit with factor 1, so a quantity in the form is the same number in stock units.
    const QJsonArray nos{QJsonObject{{"uom", "Nos"}, {"conversion_factor", 1}}};
    QList<ItemRecord> out;
    // Code and name are the same text, so a suggestion can be found by its code whichever of the
    // two the list displays. The stock of 20 leaves room for the small quantities the forms send.
    for (const char *code : {"A1", "B2"})
        out.append(ItemRecord::fromJson(QJsonObject{{"item_code", code}, {"item_name", code}, {"stock", 20},
                                                    {"stock_uom", "Nos"}, {"uom_details", nos}}));
    return out;
}

// Types into a stock row's search field and clicks the suggestion `code`.
inline bool choose(StockRowEditor *editor, const QString &code)
{
    // Focus comes first, as the completer's popup belongs to a field the user is typing in.
    editor->searchField()->setFocus();
    // Typed in lower case, "b2" for B2, so the suggestion appears only if the search ignores case.
    QTest::keyClicks(editor->searchField(), code.toLower());
    QAbstractItemView *popup = editor->completer()->popup();
    // False after two seconds without a popup. The callers in start() give up on it, so a missing
    // suggestion ends as std::nullopt and not as a click on nothing.
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000))
        return false;
    for (int r = 0; r < popup->model()->rowCount(); ++r) {
        const QModelIndex i = popup->model()->index(r, 0);
        // The displayed text has to equal the code exactly; a suggestion that merely contains it
        // is passed over.
        if (i.data().toString() == code) {
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(i).center());
            return true;
        }
    }
    return false;
}

// Gives the first visible descendant of the type, and of the name if one is given. Child dialogs
// count too, since they are QObject children of their parent even when they are windows of their
// own. The null result makes it fit for a wait: the callers poll it until the screen appears.
template <typename T>
T *shown(QWidget *window, const QString &name = {})
{
    for (T *w : window->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// One screen with its write on the way: how to close it, the write in the
// cashier's words, the start of the document the server names (empty: it
// names none), and whether what follows the write has been applied.
struct Started
{
    // Turns null when the screen is deleted, which closing it may bring about; test it before use.
    QPointer<QWidget> screen;
    // To be called while the screen still exists: several of these closures click a button through
    // a plain pointer that goes with the screen.
    std::function<void()> close;
    // Matched as a part of a notice by noticesAbout() and toldAbout(), so it has to be the wording
    // of the program to the letter, amounts and separators included.
    QString what;
    // Only a beginning, such as "ACC-PAY-", because the number after it is given by the server
    // when it books.
    QString document;
    std::function<bool()> applied;   // none: nothing follows but the words
    bool appliedWhenLost = true;      // a write that may have been booked is followed too
    // Whether anything on screen would still send the same write again: an
    // enabled submit of the screen (or of one behind it that offers the same).
    std::function<bool()> armed;
};

// The screen is still shown with `button` ready to press.
inline bool ready(const QWidget *screen, const QAbstractButton *button)
{
    // The order of the tests matters: a screen or button that is gone arrives as null and ends the
    // expression before it is used. A button that is hidden or disabled counts as not ready as
    // well.
    return screen && screen->isVisible() && button && button->isVisible() && button->isEnabled();
}

inline std::function<bool()> armedWhile(QWidget *screen, QAbstractButton *button)
{
    // The closure outlives the call and perhaps the screen, so it keeps guarded pointers. Once
    // either object is deleted its pointer reads null, and the answer is false: a screen that is
    // gone can send nothing.
    return [screen = QPointer<QWidget>(screen), button = QPointer<QAbstractButton>(button)] {
        return ready(screen, button);
    };
}

// The base is built before the members, so the signal spies below can attach to its event objects
// in their initialisers, and they are listening before any screen exists.
struct Env : ShellTestEnv
{
    // Parent of the screens and the place where shown() searches for them. It is declared before
    // the owned screens, so it is destroyed after them.
    QWidget window;
    std::unique_ptr<InvoicesBottomSheet> sheet;
    std::unique_ptr<CustomerBalancesDialog> balances;
    std::unique_ptr<NewPurchaseScreen> purchase;
    // The expense sheet and the requests viewer are held by guarded pointers, not owned ones,
    // because they can be deleted by their own closing or by a test's close().
    QPointer<ExpenseBottomSheet> expenses;
    QPointer<ViewMaterialRequestsDialog> viewer;
    QSignalSpy salesChanged{&sales, &SalesEvents::recordsChanged};
    QSignalSpy booksChanged{&purchases, &PurchaseEvents::booksChanged};
    QSignalSpy requestsChanged{&materialRequests, &MaterialRequestEvents::requestsChanged};
    // Counts the calls back to the opener of the excess cash dialog; a count, and not a flag,
    // shows a second call as well.
    int onPosted = 0;
    QList<double> supplierPaid;
    int created = 0;

    // The user type is settled before any screen opens, since the session has to exist when a
    // screen starts to load.
    explicit Env(const QString &userType)
    {
        signIn(userType);
        window.resize(1600, 1000);
        window.show();
        // Mouse clicks and visibility checks need a window that is really on screen. A constructor
        // cannot hand a failure to the test, so the program ends here with a message.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
    }
    ~Env()
    {
        // Dialogs still open are rejected first, so that they close in their normal way while the
        // window and the services they use are alive.
        for (QDialog *d : window.findChildren<QDialog *>())
            if (d->isVisible())
                d->reject();
        // Deleting a null pointer does nothing, so it does not matter whether a test has closed
        // these already.
        delete expenses;
        delete viewer;
        purchase.reset();
        balances.reset();
        sheet.reset();
        // Objects given to deleteLater() would otherwise wait for an event loop that may not run
        // again before the Env goes. This deletes them now, while the window and the base still
        // stand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20); // let detached loads see their screens gone
    }

    // Taken from the sample shop's own state and not from the program, which makes it the figure
    // to compare with. The customer has to exist in that state.
    double serverBalance(const QString &name) { return sampleCustomers(*backend).find(name)->balanceUntil(clock.today()); }
    // Kato Traders' balance has come down from 50,000 to the server's figure.
    bool showsKatoPaid()
    {
        // A customer that is not in the map counts as 50,000, that is as unpaid. With the payment
        // of 7,700.50 both sides come to 42,299.50. The first test keeps an equal pair of 50,000
        // from passing before anything was booked; the margin of 0.005 is half a cent, for
        // rounding in doubles.
        const double shown = customers->balances().value(kKato, 50000.0);
        return shown < 50000.0 - 0.005 && std::abs(shown - serverBalance(kKato)) < 0.005;
    }

    // The sales records with the sale's detail open.
    InvoiceDetailPopup *openSale()
    {
        // The panel's width is worked out from 1600, the width the window was given in the
        // constructor; the two belong together. An earlier sheet would be replaced here.
        sheet = std::make_unique<InvoicesBottomSheet>(ctx, &window, PosLayout::invoicesPanelWidth(1600));
        sheet->open();
        QListView *view = nullptr;
        int row = -1;
        const bool listed = QTest::qWaitFor([&] {
            // View, entries and row are fetched anew at every poll, because the list may be filled
            // or reordered while it loads and an older row could then point to another sale.
            view = sheet->wideLayout()->ownList()->view();
            const QList<SalesEntry> entries = sheet->wideLayout()->ownList()->model().entries();
            row = -1;
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).name() == kSale)
                    row = i;
            // Finding the sale is not enough: a load still under way could move the rows between
            // the search and the click. So the wait also asks for an idle workspace and for no
            // request in flight.
            return row >= 0 && !sheet->workspace().isLoading() && server.inFlight() == 0;
        }, 15000);
        if (!listed)
            return nullptr;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        InvoiceDetailPopup *popup = nullptr;
        // The popup is set inside the wait and is null on a timeout, so the callers have one thing
        // to test for both failures.
        return QTest::qWaitFor([&] { return (popup = shown<InvoiceDetailPopup>(&window)) != nullptr; }, 5000) ? popup
                                                                                                              : nullptr;
    }
    // Presses the confirming button of the dialog with this object name. If the question never
    // comes nothing is pressed, and the caller notices at its next wait, for the following dialog
    // or for the post.
    void confirm(const char *question)
    {
        QDialog *ask = nullptr;
        if (QTest::qWaitFor([&] { return (ask = shown<QDialog>(&window, QLatin1String(question))) != nullptr; }, 5000))
            ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
    }
    void primeStockForms()
    {
        // The items are stored first and then loaded from that store, so the forms find them in
        // memory. It has to run before a stock form opens, and it needs the signed-in session.
        QCoro::waitFor(items->cacheItems(*auth, stockItems()));
        QCoro::waitFor(items->loadCachedItems(*auth));
    }
};

// The writes sent to `function` (a read of the same function is none).
inline qsizetype postsTo(const FakeServer &server, const QString &function)
{
    // Every request to the function is fetched and only the POSTs are counted; the company
    // settings, for one, are loaded through the function that also saves them.
    const QList<FakeRequest> all = server.requestsTo(function);
    return std::count_if(all.begin(), all.end(), [](const FakeRequest &r) { return r.method == "POST"; });
}

// Opens the screen of `write` and starts its write; the answer is held.
inline std::optional<Started> start(Write write, Env &env)
{
    // On success exactly one POST of the write has arrived. On any missing screen, row or item the
    // result is std::nullopt, and the steps already taken stay as they are, so an Env is meant for
    // one start().
    const QString function = functionOf(write);
    const auto sent = [&env, function] {
        // Exactly one, not at least one: a write sent twice at a single press fails here once the
        // ten seconds are over. It also means that the function must not have been posted to
        // before in this Env.
        return QTest::qWaitFor([&] { return postsTo(env.server, function) == 1; }, 10000);
    };
    switch (write) {
    case Write::StatementPayment: {
        env.balances = std::make_unique<CustomerBalancesDialog>(env.ctx, &env.window);
        env.balances->show();
        const QList<CustomerBalanceEntry> list = env.customers->customers();
        // The list comes from the balances envFor() has fetched; without that it would be empty
        // and the case would end here.
        const auto kato = std::find_if(list.begin(), list.end(), [](const CustomerBalanceEntry &e) { return e.partyName == kKato; });
        if (kato == list.end())
            return std::nullopt;
        // Waits for the tap's own work to finish, so the button for the payment is looked up only
        // after the statement has had its turn.
        QCoro::waitFor(env.balances->onCustomerTap(*kato));
        env.balances->findChild<QPushButton *>(QStringLiteral("ReceivePaymentButton"))->click();
        ReceivePaymentDialog *pay = nullptr;
        // An open dialog is not yet usable: the modes of payment have to be in their box, or the
        // confirm button would have none to send.
        if (!QTest::qWaitFor([&] { return (pay = shown<ReceivePaymentDialog>(&env.window)) && pay->modeBox()->count() > 0; }, 5000))
            return std::nullopt;
        // Cents are typed on purpose, so that the notice has to say 7,700.50 and a rounded amount
        // would not match.
        QTest::keyClicks(pay->amountField(), QStringLiteral("7700.50"));
        QTest::mouseClick(pay->confirmButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *cancel = pay->findChild<QPushButton *>(QStringLiteral("ReceivePaymentCancel"));
        return Started{pay, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); },
                       QStringLiteral("Payment of UGX 7,700.50 from Kato Traders"), QStringLiteral("ACC-PAY-"),
                       [&env] { return env.showsKatoPaid(); }, true, armedWhile(pay, pay->confirmButton())};
    }
    case Write::SheetPayment: {
        // The task is kept but not awaited, because the code below has to work on the sheet while
        // it is open.
        QCoro::Task<> task = showReceivePaymentBottomSheet(&env.window, env.ctx);
        Q_UNUSED(task);
        ReceivePaymentBottomSheet *sheet = nullptr;
        // Customers and payment options are both awaited, since the form needs one of each to
        // post.
        if (!QTest::qWaitFor([&] {
                return (sheet = shown<ReceivePaymentBottomSheet>(&env.window)) && !sheet->service().customers().isEmpty()
                    && !sheet->service().paymentOptions().isEmpty();
            }, 5000))
            return std::nullopt;
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("CustomerSearch")), kKato);
        auto *list = sheet->findChild<QListView *>(QStringLiteral("CustomerList"));
        // The typed name has to narrow the list to one row before row 0 is clicked; until then row
        // 0 could be another customer. envFor() adds a second customer, so the filter has
        // something to remove.
        if (!QTest::qWaitFor([&] { return list->model()->rowCount() == 1; }, 3000))
            return std::nullopt;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("AmountField")), QStringLiteral("7700.50"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton")), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        // The dialog around the sheet is what gets closed and watched. The pointer is guarded, so
        // calling the closure again after the dialog was deleted does no harm.
        QPointer<QDialog> dialog = shown<QDialog>(&env.window, QStringLiteral("ReceivePaymentSheetDialog"));
        // The sheet takes no tap outside while it posts: it goes with its
        // page, as at a sign-out.
        return Started{dialog.data(), [dialog] { delete dialog.data(); },
                       QStringLiteral("Payment of UGX 7,700.50 from Kato Traders"), QStringLiteral("ACC-PAY-"),
                       [&env] { return env.showsKatoPaid() && env.salesChanged.size() > 0; }, true,
                       armedWhile(dialog, sheet->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton")))};
    }
    case Write::NewCustomer: {
        QCoro::Task<> task = showReceivePaymentBottomSheet(&env.window, env.ctx);
        Q_UNUSED(task);
        ReceivePaymentBottomSheet *sheet = nullptr;
        // Only the customers are awaited here; the options of payment play no part in making a
        // customer.
        if (!QTest::qWaitFor([&] {
                return (sheet = shown<ReceivePaymentBottomSheet>(&env.window)) && !sheet->service().customers().isEmpty();
            }, 5000))
            return std::nullopt;
        // A name the shop does not have, so the search finds nobody and the link to create a
        // customer is offered.
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("CustomerSearch")), kNewCustomer);
        auto *link = sheet->findChild<QPushButton *>(QStringLiteral("CreateCustomerLink"));
        if (!QTest::qWaitFor([link] { return link->isVisible(); }, 3000))
            return std::nullopt;
        QTest::mouseClick(link, Qt::LeftButton);
        CreateCustomerDialog *create = nullptr;
        if (!QTest::qWaitFor([&] { return (create = shown<CreateCustomerDialog>(&env.window)) != nullptr; }, 5000))
            return std::nullopt;
        QTest::keyClicks(create->nameField(), kNewCustomer);
        QTest::keyClicks(create->numberField(), QStringLiteral("0700123456"));
        QTest::mouseClick(create->createButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        // Guarded, because the dialog may be gone by the time it is closed, and the sheet behind
        // it by the time its list is asked.
        QPointer<CreateCustomerDialog> dialog = create;
        QPointer<ReceivePaymentBottomSheet> listed = sheet;
        return Started{create, [dialog] {
                           if (dialog)
                               dialog->reject(); // a tap outside
                       },
                       QStringLiteral("New customer ") + kNewCustomer, QString(),
                       [listed] {
                           // The sheet's list reloaded with the customer the shop made.
                           if (!listed)
                               return false;
                           // The service's own list is read and not the rows on screen, which the
                           // text in the search field still filters.
                           const QList<CustomerRecord> &all = listed->service().customers();
                           return std::any_of(all.begin(), all.end(),
                                              [](const CustomerRecord &c) { return c.customerName == kNewCustomer; });
                       },
                       true, armedWhile(create, create->createButton())};
    }
    case Write::PayNow: {
        InvoiceDetailPopup *popup = env.openSale();
        if (!popup)
            return std::nullopt;
        popup->findChild<QPushButton *>(QStringLiteral("PayNowButton"))->click();
        PayNowDialog *pay = nullptr;
        if (!QTest::qWaitFor([&] { return (pay = shown<PayNowDialog>(&env.window)) != nullptr; }, 5000))
            return std::nullopt;
        // The text is set directly and the button clicked by its method, so this case does not
        // depend on focus or on where the dialog stands.
        pay->amountField()->setText(QStringLiteral("5000"));
        pay->confirmButton()->click();
        if (!sent())
            return std::nullopt;
        // Taken now, as the closure needs it later; it belongs to the dialog and lives as long as
        // that does.
        QPushButton *cancel = pay->cancelButton();
        return Started{pay, [cancel] { cancel->click(); },
                       QStringLiteral("Payment of UGX 5,000 for invoice ") + kSale, QStringLiteral("ACC-PAY-"),
                       [&env] { return env.salesChanged.size() > 0; }, true, armedWhile(pay, pay->confirmButton())};
    }
    case Write::Return: {
        InvoiceDetailPopup *popup = env.openSale();
        if (!popup)
            return std::nullopt;
        popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
        env.confirm("ReturnConfirmation");
        SalesReturnDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shown<SalesReturnDialog>(&env.window)) != nullptr; }, 5000))
            return std::nullopt;
        // Returning all items makes the amount the whole 120,000, which is the figure in the
        // expected words.
        QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *close = dialog->findChild<QPushButton *>(QStringLiteral("SalesReturnCloseButton"));
        // Kept as a closure of its own, so that the check below can join it with a second place
        // that offers the same return: the invoice behind this dialog.
        const std::function<bool()> processArmed = armedWhile(dialog, dialog->processButton());
        QPointer<InvoiceDetailPopup> invoice = popup;
        return Started{dialog, [close] { QTest::mouseClick(close, Qt::LeftButton); },
                       QStringLiteral("Return of UGX 120,000 on invoice ") + kSale, kSale + QStringLiteral("-RET-"),
                       [&env] { return env.items->isMemoryStale() && env.salesChanged.size() > 0; }, true,
                       [processArmed, invoice] {
                           // Every item came back: the invoice offers no return any more.
                           return processArmed()
                               || (invoice && ready(invoice, invoice->findChild<QPushButton *>(QStringLiteral("ReturnButton"))));
                       }};
    }
    case Write::Void: {
        // The popup is itself the screen of this write, with no dialog of its own after the
        // question, so it is guarded from the start.
        QPointer<InvoiceDetailPopup> popup = env.openSale();
        if (!popup)
            return std::nullopt;
        popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
        env.confirm("VoidConfirmation");
        if (!sent())
            return std::nullopt;
        return Started{popup.data(), [popup] {
                           if (popup)
                               popup->reject(); // Escape
                       },
                       QStringLiteral("Void of invoice %1 of UGX 120,000").arg(kSale), QString(),
                       [&env] { return env.items->isMemoryStale() && env.salesChanged.size() > 0; }, true,
                       [popup] {
                           // The invoice still offers to void it.
                           return popup && ready(popup, popup->findChild<QPushButton *>(QStringLiteral("VoidButton")));
                       }};
    }
    case Write::ExpenseClaim: {
        // The expense data is seeded here and not in envFor(), and before the sheet opens, since
        // the sheet loads it on opening.
        SampleExpenses::of(*env.backend).seed(env.clock.today());
        env.expenses = new ExpenseBottomSheet(env.ctx, &env.window);
        env.expenses->open();
        // Both loads have to end first: the claim type is picked from a list that one of them
        // fills.
        if (!QTest::qWaitFor([&] { return !env.expenses->isLoadingClaimTypes() && !env.expenses->isLoadingPosted(); }, 5000))
            return std::nullopt;
        ExpenseAddTab *add = env.expenses->addTab();
        // Two lines of one type, 1,500.50 and 250, so that the claim's total of 1,750.50 is a sum
        // and cannot be mistaken for the amount of a single line.
        for (const char *amount : {"1500.5", "250"}) {
            add->pickClaimType(QStringLiteral("Lunch"));
            add->amountField()->setText(QString::fromLatin1(amount));
            add->descriptionField()->setPlainText(QStringLiteral("Staff lunch"));
            QTest::mouseClick(add->addButton(), Qt::LeftButton);
        }
        QTest::mouseClick(add->submitButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        // The reference is not known beforehand: it is read from the request the program sent, and
        // the notice is expected to name the same one.
        const QString reference = env.server.lastRequestTo(function).json().value(QStringLiteral("reference_no")).toString();
        QPointer<ExpenseBottomSheet> sheet = env.expenses;
        // A tap outside the panel closes the sheet, and it goes with its page
        // (a sign-out): nothing the sheet owns may carry the post any more.
        return Started{sheet.data(), [sheet] {
                           // The point 10,10 lies in the sheet's free corner. The delete after it
                           // covers the case where the sheet is only hidden by the tap, and does
                           // nothing if it is gone already.
                           QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
                           delete sheet.data();
                       },
                       QStringLiteral("Expense claim %1 of UGX 1,750.50").arg(reference), QStringLiteral("HR-EXP-"), {}, true,
                       [sheet] { return sheet && ready(sheet, sheet->addTab()->submitButton()); }};
    }
    case Write::ExcessCash: {
        QCoro::Task<> task = showPostExcessCashDialog(&env.window, env.ctx, QDateTime(QDate(2026, 1, 10), QTime(9, 0)),
                                                      [&env] { ++env.onPosted; });
        Q_UNUSED(task);
        // No wait here: the dialog is expected to be visible as soon as the call returns, and
        // anything else ends the case.
        PostExcessCashDialog *dialog = shown<PostExcessCashDialog>(&env.window);
        if (!dialog)
            return std::nullopt;
        // An amount with cents and a fixed day, so the expected words do not change with the date
        // of the test run.
        dialog->amountField()->setText(QStringLiteral("300.25"));
        QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        auto *close = dialog->closeButton();
        // The opener reloads after an entry that was booked, or may have been.
        return Started{dialog, [close] { QTest::mouseClick(close, Qt::LeftButton); },
                       QStringLiteral("Excess cash of UGX 300.25 for 10 Jan 2026"), QStringLiteral("ACC-JV-"),
                       [&env] { return env.onPosted == 1; }, true, armedWhile(dialog, dialog->postButton())};
    }
    case Write::SupplierPayment: {
        // The figures agree with each other: 420,000 less 100,000 paid leaves 320,000. The amount
        // is not typed, so the dialog has to offer what is outstanding by itself.
        const QJsonObject invoice{{"invoice_name", "ACC-PINV-2026-00010"}, {"supplier_name", "Kampala Wholesalers"},
                                  {"grand_total", 420000}, {"paid_amount", 100000}, {"outstanding_amount", 320000},
                                  {"status", "Partly Paid"}};
        PayPurchaseInvoiceDialog::show(env.server.baseUrl(), &env.window, env.ctx, invoice,
                                       [&env](double a) { env.supplierPaid.append(a); },
                                       {QJsonObject{{"name", "Cash"}}});
        PayPurchaseInvoiceDialog *dialog = shown<PayPurchaseInvoiceDialog>(&env.window);
        if (!dialog)
            return std::nullopt;
        // The one method handed in above, Cash, is entry 0; nothing has to be loaded for it.
        dialog->selectMethod(0);
        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *close = dialog->closeButton();
        return Started{dialog, [close] { QTest::mouseClick(close, Qt::LeftButton); },
                       QStringLiteral("Payment of UGX 320,000 to Kampala Wholesalers (ACC-PINV-2026-00010)"),
                       QStringLiteral("ACC-PAY-"), [&env] { return env.booksChanged.size() > 0; }, true,
                       armedWhile(dialog, dialog->payButton())};
    }
    case Write::DirectSupplierPayment: {
        // From the supplier's statement: what is due, with its cents.
        PayPurchaseInvoiceDialog::show(env.server.baseUrl(), &env.window, env.ctx, std::nullopt,
                                       [&env](double a) { env.supplierPaid.append(a); }, {QJsonObject{{"name", "Cash"}}},
                                       QStringLiteral("Kampala Wholesalers"), 50000.25);
        // With no invoice given, the supplier's name and the sum due come in as arguments, and
        // sent() watches the function for direct payments.
        PayPurchaseInvoiceDialog *dialog = shown<PayPurchaseInvoiceDialog>(&env.window);
        if (!dialog)
            return std::nullopt;
        dialog->selectMethod(0);
        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *close = dialog->closeButton();
        return Started{dialog, [close] { QTest::mouseClick(close, Qt::LeftButton); },
                       QStringLiteral("Payment of UGX 50,000.25 to Kampala Wholesalers"), QStringLiteral("ACC-PAY-"),
                       [&env] { return env.booksChanged.size() > 0; }, true, armedWhile(dialog, dialog->payButton())};
    }
    case Write::Purchase: {
        SamplePurchasing &shop = SamplePurchasing::of(*env.backend);
        // Built from the sample shop's own record, so the purchase refers to an item the shop
        // knows when it books. An unusable record ends the case before a screen is opened.
        const std::optional<PurchaseItem> soda =
            PurchaseItem::fromJson(QStringLiteral("SODA-500"), shop.items.value(QStringLiteral("SODA-500")));
        if (!soda)
            return std::nullopt;
        // The item, the mode of payment and the supplier are handed in, so the screen can be
        // worked at once without waiting for loads.
        env.purchase = std::make_unique<NewPurchaseScreen>(env.server.baseUrl(), &env.window, env.ctx,
                                                           QList<PurchaseItem>{*soda}, [&env] { ++env.created; },
                                                           QStringList{"Cash"},
                                                           QList<Supplier>{{"Nile Breweries", "Nile Breweries"}});
        NewPurchaseScreen *screen = env.purchase.get();
        screen->open();
        auto *suppliers = screen->findChild<QListWidget *>(QStringLiteral("SupplierOptions"));
        QTest::mouseClick(suppliers->viewport(), Qt::LeftButton, {}, suppliers->visualItemRect(suppliers->item(0)).center());
        // The main button changes its meaning with the step: this press leaves the choice of
        // supplier, and the two further down go to the payment and create the order. Each step has
        // to be complete before its press.
        QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("AddItem")), Qt::LeftButton);
        // The line is filled through the model and not through its fields, so the case does not
        // hang on the search popup. It needs the row that the press on AddItem has just made.
        screen->lines().chooseItem(0, *soda);
        screen->lines().typeQuantity(0, QStringLiteral("10"));
        QTest::mouseClick(screen->mainButton(), Qt::LeftButton); // to the payment step
        QTest::mouseClick(screen->mainButton(), Qt::LeftButton); // Create Order
        if (!sent())
            return std::nullopt;
        // The total is asked from the screen, as it follows from the item's price in the sample
        // shop. English (US) formatting gives commas between thousands and no decimals.
        const QString total = QLocale(QLocale::English, QLocale::UnitedStates).toString(screen->subtotal(), 'f', 0);
        return Started{screen, [screen] { screen->reject(); },
                       QStringLiteral("Purchase from Nile Breweries for UGX ") + total, QStringLiteral("ACC-PINV-"),
                       [&env] { return env.booksChanged.size() > 0 && env.items->isMemoryStale(); }, true,
                       armedWhile(screen, screen->mainButton())};
    }
    case Write::MaterialRequest: {
        // Before the form opens, so that its search fields have A1 and B2 to suggest.
        env.primeStockForms();
        showMaterialRequestDialog(env.server.baseUrl(), &env.window, env.ctx);
        MaterialRequestDialog *form = shown<MaterialRequestDialog>(&env.window);
        // Rows are added only after the loader is idle, so a late load cannot disturb the row the
        // editor belongs to.
        if (!form || !QTest::qWaitFor([form] { return !form->loader().isLoading(); }, 10000))
            return std::nullopt;
        form->addNewItemRow();
        // The quantity is left as the form sets it; the expected words count items and not pieces.
        if (!choose(form->rowsView()->editorAt(0), QStringLiteral("B2")))
            return std::nullopt;
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *close = form->closeButton();
        return Started{form, [close] { QTest::mouseClick(close, Qt::LeftButton); },
                       QStringLiteral("Material request for 1 item"), QStringLiteral("MAT-MR-"),
                       [&env] { return env.requestsChanged.size() > 0; }, true, armedWhile(form, form->submitButton())};
    }
    case Write::Approval:
    case Write::Stop: {
        const bool approve = write == Write::Approval;
        if (approve)
            env.server.onMethod("GET", QStringLiteral("stock_transfers.warehouses.get_warehouses"), [](const FakeRequest &) {
                // Two plain warehouses, neither of them a group, the second without a
                // `warehouse_name`. The route is replaced before the viewer opens, and only for an
                // approval, whose dialog loads before it can be used.
                return FakeResponse::json(QJsonDocument::fromJson(R"({"message":{"data":[
                    {"name":"Stores - NS","warehouse_name":"Stores","is_group":0},{"name":"Shop - NS","is_group":0}]}})")
                                              .object());
            });
        showViewMaterialRequestsDialog(env.server.baseUrl(), &env.window, env.ctx);
        env.viewer = shown<ViewMaterialRequestsDialog>(&env.window);
        if (!env.viewer || !QTest::qWaitFor([&] { return !env.viewer->isLoading(); }, 10000))
            return std::nullopt;
        // Each action needs a request in a state that offers it: approval is tried on a pending
        // one, stopping on one that is partly ordered.
        const QString status = approve ? QStringLiteral("Pending") : QStringLiteral("Partially Ordered");
        const MaterialRequestListModel &model = env.viewer->model();
        int row = -1;
        // The first row with the status is taken and the search ends there. Rows for which the
        // model has no request are skipped.
        for (int r = 0; r < model.rowCount() && row < 0; ++r)
            if (model.requestAt(r) && model.requestAt(r)->status == status)
                row = r;
        if (row < 0)
            return std::nullopt;
        QListView *list = env.viewer->list();
        // Scrolled into view first: the rectangle of a row outside the viewport lies outside it
        // too, and the click would miss.
        list->scrollTo(model.index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).center());
        MaterialRequestDetailsDialog *details = nullptr;
        if (!QTest::qWaitFor([&] { return (details = shown<MaterialRequestDetailsDialog>(&env.window)) != nullptr; }, 5000))
            return std::nullopt;
        // Read from the opened details, so the expected words name the request that was really
        // opened.
        const QString name = details->request().name;
        const QString lists = QString::fromLatin1(MaterialRequestService::kListFunction);
        QPointer<QDialog> dialog;
        QPointer<QAbstractButton> button;
        QPointer<MaterialRequestDetailsDialog> shownDetails = details;
        // The button in the details that leads to this action. It is remembered apart from the
        // dialog's own button, because either of them could start the same write again.
        QPointer<QAbstractButton> offered = approve ? details->approveButton() : details->stopButton();
        if (approve) {
            QTest::mouseClick(details->approveButton(), Qt::LeftButton);
            MaterialRequestApproveDialog *a = nullptr;
            // The approval dialog loads before it can be confirmed, so being visible is not
            // enough; the stop dialog below is ready once it is shown.
            if (!QTest::qWaitFor([&] { return (a = shown<MaterialRequestApproveDialog>(&env.window)) && !a->isLoading(); }, 5000))
                return std::nullopt;
            QTest::mouseClick(a->approveButton(), Qt::LeftButton);
            dialog = a;
            button = a->approveButton();
        } else {
            QTest::mouseClick(details->stopButton(), Qt::LeftButton);
            MaterialRequestStopDialog *s = nullptr;
            if (!QTest::qWaitFor([&] { return (s = shown<MaterialRequestStopDialog>(&env.window)) != nullptr; }, 5000))
                return std::nullopt;
            QTest::mouseClick(s->stopButton(), Qt::LeftButton);
            dialog = s;
            button = s->stopButton();
        }
        if (!sent())
            return std::nullopt;
        // Counted after the post has arrived, so the lists loaded on opening are already in it.
        // Only a later reload makes the number grow, and that is what `applied` looks for.
        const qsizetype listed = env.server.requestsTo(lists).size();
        return Started{dialog.data(), [dialog] {
                           if (dialog)
                               dialog->reject(); // the viewer's window goes (a sign-out), or a tap outside
                       },
                       (approve ? QStringLiteral("Approval of material request ") : QStringLiteral("Stop of material request "))
                           + name,
                       QString(),
                       [&env, lists, listed] {
                           // The pending counters count again and the open viewer reloads.
                           return env.requestsChanged.size() > 0 && env.server.requestsTo(lists).size() > listed;
                       },
                       true,
                       [dialog, button, shownDetails, offered] {
                           // Neither the action's dialog nor the request's details offer it again.
                           return ready(dialog, button) || ready(shownDetails, offered);
                       }};
    }
    case Write::CompanySettings: {
        auto *dialog = new CompanySettingsDialog(env.server.baseUrl(), env.ctx, [] {}, &env.window);
        // The dialog has no owner in Env, so it deletes itself on closing; this is why the closure
        // below keeps a guarded pointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        // An edit made before the settings have loaded could be overwritten by the load, so the
        // state is awaited first.
        if (!QTest::qWaitFor([dialog] { return dialog->loadState() == CompanySettingsDialog::LoadState::Loaded; }, 10000))
            return std::nullopt;
        // One field is changed, so that there is something to save.
        dialog->textField(QStringLiteral("slogan"))->setPlainText(QStringLiteral("Fresh every morning"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPointer<CompanySettingsDialog> screen = dialog;
        return Started{dialog, [screen] {
                           if (screen)
                               screen->reject(); // its close control
                       },
                       QStringLiteral("Change to the company settings"), QString(), {}, true,
                       armedWhile(dialog, dialog->saveButton())};
    }
    case Write::Transfer: {
        env.primeStockForms();
        showMaterialTransferDialog(env.server.baseUrl(), &env.window, env.ctx);
        MaterialTransferDialog *form = shown<MaterialTransferDialog>(&env.window);
        if (!form || !QTest::qWaitFor([form] { return !form->loader().isLoading() && !form->isLoadingWarehouses(); }, 10000))
            return std::nullopt;
        // The signal stands for the user's pick of the first entry in each box. It does not move
        // the box itself, so the form's own answer is checked below before going on.
        Q_EMIT form->sourceChooser()->activated(0);
        Q_EMIT form->targetChooser()->activated(0);
        if (!form->sourceWarehouse() || !form->targetWarehouse())
            return std::nullopt;
        // Put together before the submit, while both choices are certain to be set. The 1 is the
        // quantity the form gives a new row, as none is typed.
        const QString what = QStringLiteral("Transfer of 1 Nos of A1 from %1 to %2").arg(*form->sourceWarehouse(), *form->targetWarehouse());
        QTest::mouseClick(form->addItemButton(), Qt::LeftButton);
        if (!choose(form->rowsView()->editorAt(0), QStringLiteral("A1")))
            return std::nullopt;
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        if (!sent())
            return std::nullopt;
        QPushButton *close = form->closeButton();
        return Started{form, [close] { QTest::mouseClick(close, Qt::LeftButton); }, what, QStringLiteral("MAT-STE-"),
                       [&env] { return env.items->isMemoryStale(); }, true, armedWhile(form, form->submitButton())};
    }
    }
    // Serves only a value of Write that has no case above.
    return std::nullopt;
}

// The sales records and customers a write of `write` needs, for a user who may make it.
inline std::unique_ptr<Env> envFor(Write write)
{
    // The three writes that begin at an invoice run as an ordinary user, all others as an
    // administrator.
    const bool sales = write == Write::PayNow || write == Write::Return || write == Write::Void;
    auto env = std::make_unique<Env>(sales ? QStringLiteral("User") : QStringLiteral("Admin"));
    if (sales)
        sampleSalesRecords(*env->backend).seedDemo(env->clock.today());
    if (write == Write::StatementPayment || write == Write::SheetPayment || write == Write::NewCustomer) {
        SampleCustomersState &c = sampleCustomers(*env->backend);
        // The sample customers are replaced, not added to: the tests count on Kato Traders owing
        // exactly 50,000 and on a search for that name finding one row.
        c.customers.clear();
        c.add(kKato, 50000.0);
        c.add(QStringLiteral("Zed Kiosk"), 200.0);
        sampleStatement(*env->backend).paymentDate = env->clock.today(); // the shop books it on the till's day
        // Fetched before any screen opens, so the program starts from the 50,000 that
        // showsKatoPaid() expects to see go down.
        QCoro::waitFor(env->customers->fetchCustomerBalances(*env->auth));
    }
    return env;
}

// The notices that name the write.
inline QList<RecordingNotifier::Shown> noticesAbout(const Env &env, const QString &what)
{
    // Only messages that passed are looked at; toldAbout() takes in those that stand as well. No
    // match gives an empty list.
    QList<RecordingNotifier::Shown> out;
    for (const RecordingNotifier::Shown &s : env.notifier.shown())
        if (s.message.contains(what))
            out.append(s);
    return out;
}

// What the cashier was told of a write: a message that passed, or one that
// came to stand until the cashier closes it (a write that may have been
// recorded), in the order told.
struct Told
{
    QString message;
    // Taken from the notice's options for a message that passed. A standing one has it false, so
    // `stands` has to be read as well to tell an unsure outcome from a success.
    bool isError = false;
    bool stands = false;
};
inline QList<Told> toldAbout(const Env &env, const QString &what)
{
    // The messages that passed are added first and the standing ones after them, each group in the
    // notifier's own order.
    QList<Told> out;
    for (const RecordingNotifier::Shown &s : env.notifier.shown())
        if (s.message.contains(what))
            out.append({s.message, s.options.isError, false});
    for (const QString &text : env.notifier.stood())
        if (text.contains(what))
            out.append({text, false, true});
    return out;
}


} // namespace

// Lets the three enums be columns of a test's data table. The macro specialises a template of Qt
// and so has to stand at global scope, outside the unnamed namespace, whose names are still
// visible here.
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Loss)
