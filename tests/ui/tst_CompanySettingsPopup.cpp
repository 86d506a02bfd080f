/*
 * Drives the company settings dialog from opening to closing against a fake server, covering
 * loads, failures, saves, cancelling, customer suggestions, document titles and layout. Before a
 * test or data row, init() builds a fresh environment signed in as Admin and a visible window;
 * open() then shows the popup in that window and hands back the dialog it finds there. The tests
 * act through the dialog's own widgets and check what those show, what the server was sent, and
 * what the company store, the database and the notifier hold afterwards. Replies arrive through
 * the event loop, so a result that depends on one is waited for with a QTRY_ macro. A handler that
 * replaces a server reply has to be in place before the action that sends the request.
 */
#include "SampleCompany.h"
#include "ShellTestEnv.h"
#include "core/company/CompanyFetch.h"
#include "ui/company/CompanySettingsDialog.h"
#include "ui/company/CompanySettingsPopup.h"
#include "core/company/CompanySettingsService.h"
#include "core/company/CustomerSuggestionModel.h"
#include "ui/company/DefaultCustomerField.h"
#include "ui/company/DocumentTitleList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// Loading the record is a GET and saving it a POST to this same function, so a test that looks for
// a save must filter by method.
const QString kFunction = QString::fromLatin1(CompanyFetch::kFunction);
// The customer list is a request of its own: it can fail, or still be running, while the record
// itself has loaded.
const QString kCustomers = QString::fromLatin1(CompanySettings::kCustomersFunction);

// Parent of the dialog. It has to be shown, because a child widget counts as visible only when its
// ancestors are, and open() checks isVisible().
struct Window
{
    QWidget widget;
    Window()
    {
        widget.resize(1280, 820);
        widget.show();
    }
};

} // namespace

class TestCompanySettingsPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void saveDisabledUntilLoaded();
    void failedLoadOffersRetryAndNoSave_data();
    void failedLoadOffersRetryAndNoSave();
    void editSaveReadBackStoreAndClose();
    void showHeaderKeptUnlessChosen();
    void customerList417LeavesSuggestionsEmpty();
    void documentTitlesInTheDialog();
    void cancelDuringSaveClosesAtOnce();
    void layoutFollowsTheWindow_data();
    void layoutFollowsTheWindow();
    void sectionMarksAndFieldsInTheProgramsLook();

private:
    // Waits for show() to finish, then looks the dialog up among the window's children. The record
    // may still be loading at that point, so callers wait for the load state they need. QVERIFY
    // returns without a value when it fails, which a function returning a pointer can't do, hence
    // the void lambda around it.
    CompanySettingsDialog *open(std::function<void()> onSaved = {})
    {
        // show() is a coroutine that ends once the dialog is up and not when it closes; otherwise
        // this wait would block until somebody dismissed it.
        QCoro::waitFor(CompanySettingsPopup::show(m_env->server.baseUrl(), &m_window->widget, m_env->ctx, std::move(onSaved)));
        auto *dialog = m_window->widget.findChild<CompanySettingsDialog *>();
        [&] { QVERIFY(dialog && dialog->isVisible()); }();
        return dialog;
    }
    // Counts saves. The GET that loads the record goes to the same function and adds 0, so one
    // load followed by one save gives 1.
    int posts() const
    {
        int n = 0;
        for (const FakeRequest &r : m_env->server.requestsTo(kFunction))
            n += r.method == "POST";
        return n;
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the dialog inside the window was given this environment's context.
    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<Window> m_window;
};

// Qt Test calls this before every test function and again before every data row, so records and
// handlers changed by one row don't reach the next.
void TestCompanySettingsPopup::init()
{
    m_env = std::make_unique<ShellTestEnv>();
    m_env->signIn(QStringLiteral("Admin"));
    // Signing in may leave requests and notices behind. Dropping them lets the tests compare whole
    // request counts and whole message lists.
    m_env->server.clearRequests();
    m_env->notifier.clear();
    m_window = std::make_unique<Window>();
}

// The window goes first and takes any dialog still open with it, while the context that dialog
// uses still exists.
void TestCompanySettingsPopup::cleanup()
{
    m_window.reset();
    m_env.reset();
}

// The delayed reply keeps the dialog in its Loading state long enough to be examined. Without the
// delay the record could already be there when open() returns.
void TestCompanySettingsPopup::saveDisabledUntilLoaded()
{
    m_env->server.onMethod("GET", kFunction, [this](const FakeRequest &req) {
        return FakeResponse::message(m_env->backend->state<SampleCompanyState>().answerFor(req)).after(300);
    });
    CompanySettingsDialog *dialog = open();
    QCOMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loading);
    QVERIFY(!dialog->saveButton()->isEnabled());
    // Two ways of pressing a disabled button: a call from code and a real mouse event. Neither may
    // start a save.
    dialog->saveButton()->click();
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(dialog->cancelButton()->isEnabled());

    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    QVERIFY(dialog->saveButton()->isEnabled());
    // Counted after the load and not right after the clicks: by now the event loop has run, so a
    // save they had started would have had time to reach the server.
    QCOMPARE(posts(), 0);
    QCOMPARE(dialog->lineField("company_name")->text(), QLatin1String(SampleCompanyState::kCompanyName));
    // The company name can't be edited, and NoFocus keeps it out of the tab order and from taking
    // focus on a click. It is still part of what a save sends.
    QVERIFY(dialog->lineField("company_name")->isReadOnly());
    QCOMPARE(dialog->lineField("company_name")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(dialog->defaultCustomerField()->lineEdit()->text(), QLatin1String(SampleCompanyState::kDefaultCustomer));
    dialog->closeButton()->click();
    // The dialog leaves the window's children some time after the click, so its absence is waited
    // for.
    QTRY_VERIFY(!m_window->widget.findChild<CompanySettingsDialog *>());
}

// Three kinds of failed load: an error status, valid JSON without a record in it, and a body that
// isn't JSON. The last two come with status 200, so the status alone doesn't prove that a load
// succeeded.
void TestCompanySettingsPopup::failedLoadOffersRetryAndNoSave_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("server error") << 500 << QByteArray(R"({"exc_type":"X"})");
    QTest::newRow("no record") << 200 << QByteArray(R"({"data":1})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>");
}

void TestCompanySettingsPopup::failedLoadOffersRetryAndNoSave()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_env->server.onMethod("GET", kFunction, [=](const FakeRequest &) {
        // Every row is labelled as JSON, the HTML one included, so the dialog has to judge the
        // body itself and can't go by the content type.
        return FakeResponse::raw(body, "application/json", status);
    });
    CompanySettingsDialog *dialog = open();
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Failed);
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(dialog->retryButton()->isVisible());
    QVERIFY(!dialog->loadError().isEmpty());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Gives work queued by the click a turn of the event loop before the saves are counted.
    QCoreApplication::processEvents();
    QCOMPARE(posts(), 0);
    // A failed load is reported inside the dialog, through its error text and Retry button, and
    // not as a notice on top.
    QVERIFY(m_env->notifier.shown().isEmpty());

    // The server is back: a retry loads the record and allows saving.
    m_env->server.onMethod("GET", kFunction, [this](const FakeRequest &req) {
        return FakeResponse::message(m_env->backend->state<SampleCompanyState>().answerFor(req));
    });
    // The new handler has replaced the failing one by now. Clicking before that would fetch the
    // broken reply a second time.
    QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->lineField("custom_company_full_name")->text(), QStringLiteral("Nuvex Supermarket Ltd"));
    dialog->cancelButton()->click();
}

// Follows one save through all its stages: edited fields, the request body, the local store, the
// database, the notice, the callback and the end of the dialog.
void TestCompanySettingsPopup::editSaveReadBackStoreAndClose()
{
    int savedCalls = 0;
    CompanySettingsDialog *dialog = open([&savedCalls] { ++savedCalls; });
    // Becomes null when the dialog is deleted. The plain pointer would be left dangling, so the
    // final check goes through this one.
    QPointer<CompanySettingsDialog> guard(dialog);
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    // The suggestions come from the second request, so a loaded record isn't enough before typing
    // a customer name.
    QTRY_VERIFY(!dialog->customersLoading());

    QLineEdit *custom = dialog->lineField("custom_company_full_name");
    custom->clear();
    // Typed with spaces at both ends; the request further down must carry "Nuvex Fresh" without
    // them.
    QTest::keyClicks(custom, QStringLiteral("  Nuvex Fresh  "));
    QPlainTextEdit *slogan = dialog->textField("slogan");
    slogan->setPlainText(QStringLiteral("See you again"));
    dialog->showHeaderChoice()->setCurrentIndex(1);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it to stand for one.
    Q_EMIT dialog->showHeaderChoice()->activated(1);

    // Type part of a name in another case, then pick the suggestion.
    DefaultCustomerField *customer = dialog->defaultCustomerField();
    customer->lineEdit()->setFocus();
    customer->lineEdit()->clear();
    QTest::keyClicks(customer->lineEdit(), QStringLiteral("okello pe"));
    QVERIFY(customer->suggestionsShown());
    QCOMPARE(customer->suggestions()->rowCount(), 1);
    // Down moves to the single match and Return takes it. The field then holds the customer's own
    // spelling, "Okello Peter", and not the lower-case text that was typed.
    QTest::keyClick(customer->lineEdit(), Qt::Key_Down);
    QTest::keyClick(customer->lineEdit(), Qt::Key_Return);
    QCOMPARE(customer->lineEdit()->text(), QStringLiteral("Okello Peter"));
    QVERIFY(!customer->suggestionsShown());

    // Both spies have to be attached before the click, since a spy records nothing emitted
    // earlier.
    QSignalSpy sessionNotified(m_env->auth.get(), &AuthProvider::changed);
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Checked without waiting: the click itself must put the dialog into its saving state. With
    // Save disabled from that moment, a second click can't send the record twice.
    QVERIFY(dialog->isSaving());
    QVERIFY(!dialog->saveButton()->isEnabled());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(savedCalls, 1);
    QCOMPARE(sessionNotified.size(), 1);
    QCOMPARE(posts(), 1);

    // Picks the body of the first POST. If there was none, the empty object makes the comparisons
    // below fail with readable values.
    const QJsonObject sent = [&] {
        for (const FakeRequest &r : m_env->server.requestsTo(kFunction))
            if (r.method == "POST")
                return r.json();
        return QJsonObject();
    }();
    QCOMPARE(sent.value("custom_company_full_name").toString(), QStringLiteral("Nuvex Fresh"));
    QCOMPARE(sent.value("show_header").toString(), QStringLiteral("No"));
    QCOMPARE(sent.value("default_customer").toString(), QStringLiteral("Okello Peter"));
    QCOMPARE(sent.value("slogan").toString(), QStringLiteral("See you again"));
    // Fields nobody touched are sent as well: the read-only company name and both document titles.
    QCOMPARE(sent.value("company_name").toString(), QLatin1String(SampleCompanyState::kCompanyName));
    QCOMPARE(sent.value("doc_info").toArray().size(), 2);

    // Stored locally and published.
    QCOMPARE(m_env->company.currentCompany().customCompanyFullName, QStringLiteral("Nuvex Fresh"));
    QCOMPARE(m_env->company.currentCompany().defaultCustomer, QStringLiteral("Okello Peter"));
    QCOMPARE(QCoro::waitFor(m_env->database.loadCompanyInfo()).value("slogan").toString(), QStringLiteral("See you again"));
    QVERIFY(m_env->notifier.lastMessage().startsWith(QStringLiteral("Company updated successfully!")));
    QTRY_VERIFY(guard.isNull());
}

// The record spells the value "NO" while the choice writes "Yes" or "No". Loading must recognise
// the spelling, yet hand it back unchanged until the user picks something.
void TestCompanySettingsPopup::showHeaderKeptUnlessChosen()
{
    m_env->backend->state<SampleCompanyState>().record.insert(QStringLiteral("show_header"), QStringLiteral("NO"));
    CompanySettingsDialog *dialog = open();
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    QCOMPARE(dialog->showHeaderChoice()->currentText(), QStringLiteral("No - Hide Header"));
    QCOMPARE(dialog->form().saveBody().value("show_header").toString(), QStringLiteral("NO"));
    // Just the signal is emitted and the combo box stays on its "No" entry, so the "Yes" below
    // comes from the index the signal carries.
    Q_EMIT dialog->showHeaderChoice()->activated(0);
    QCOMPARE(dialog->form().saveBody().value("show_header").toString(), QStringLiteral("Yes"));
    dialog->cancelButton()->click();
}

// Losing the customer list costs the suggestions and nothing else: the record loads, the field
// takes free text, and no notice appears.
void TestCompanySettingsPopup::customerList417LeavesSuggestionsEmpty()
{
    m_env->server.onMethod("GET", kCustomers, [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{QStringLiteral("message"), QStringLiteral("decrypt failed")}}, 417);
    });
    CompanySettingsDialog *dialog = open();
    QVERIFY(dialog->customersLoading());
    // isVisibleTo() asks whether the line would show if the field did, so the check holds even
    // while the field itself is hidden.
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("customersLoadingLine"))->isVisibleTo(dialog->defaultCustomerField()));
    QTRY_VERIFY(!dialog->customersLoading());
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    DefaultCustomerField *customer = dialog->defaultCustomerField();
    QCOMPARE(customer->suggestions()->rowCount(), 0);
    customer->lineEdit()->setFocus();
    customer->lineEdit()->clear();
    QTest::keyClicks(customer->lineEdit(), QStringLiteral("Anyone At All"));
    QVERIFY(!customer->suggestionsShown());
    QVERIFY(m_env->notifier.shown().isEmpty());
    // Any text still counts as the default customer.
    QCOMPARE(dialog->form().saveBody().value("default_customer").toString(), QStringLiteral("Anyone At All"));
    dialog->cancelButton()->click();
}

// Takes the title list through adding, editing and removing within one dialog. "sales invoice" in
// lower case tests that a document is recognised whatever its case: with Delivery Note also
// present, two entries grow to three and not four.
void TestCompanySettingsPopup::documentTitlesInTheDialog()
{
    m_env->backend->state<SampleCompanyState>().record.insert(
        QStringLiteral("doc_info"),
        QJsonArray{QJsonObject{{"document", "sales invoice"}, {"title", "ORDER"}},
                   QJsonObject{{"document", "Delivery Note"}, {"title", "DN"}}});
    CompanySettingsDialog *dialog = open();
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    DocumentTitleList *list = dialog->documentList();
    QCOMPARE(list->entries().size(), 2);

    // Only the missing Purchase Invoice is added, with one notice.
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    QCOMPARE(list->entries().size(), 3);
    QCOMPARE(m_env->notifier.messages(), QStringList{QStringLiteral("Added Purchase Invoice with title \"Receipt\"")});

    // Edit the third title; a blank one is refused.
    QTest::mouseClick(list->editButton(2), Qt::LeftButton);
    QLineEdit *editor = list->titleEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Receipt"));
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("   "));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(m_env->notifier.lastMessage(), QStringLiteral("Title cannot be empty"));
    QVERIFY(dialog->isVisible());
    // Being the same editor object shows that the refused title left editing open and did not
    // start it afresh.
    QCOMPARE(list->titleEditor(), editor);
    editor->clear();
    // Left uncommitted on purpose, so that the removal below happens while the third title is
    // still being edited.
    QTest::keyClicks(editor, QStringLiteral(" GRN "));

    // Remove the first entry: cancelled once, then confirmed. The edited entry stays in editing.
    QTest::mouseClick(list->removeButton(0), Qt::LeftButton);
    auto *confirm = m_window->widget.findChild<QDialog *>(QStringLiteral("removeDocumentDialog"));
    QVERIFY(confirm && confirm->isVisible());
    QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("removeDocumentName"))->text(), QStringLiteral("sales invoice"));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("removeCancel")), Qt::LeftButton);
    // The next removal looks its dialog up by the same name, so the old one must be gone first or
    // it could be found instead.
    QTRY_VERIFY(!m_window->widget.findChild<QDialog *>(QStringLiteral("removeDocumentDialog")));
    QCOMPARE(list->entries().size(), 3);

    QTest::mouseClick(list->removeButton(0), Qt::LeftButton);
    confirm = m_window->widget.findChild<QDialog *>(QStringLiteral("removeDocumentDialog"));
    QVERIFY(confirm);
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("removeConfirm")), Qt::LeftButton);
    QTRY_COMPARE(list->entries().size(), 2);
    QCOMPARE(m_env->notifier.lastMessage(), QStringLiteral("Removed \"sales invoice\" - Will be deleted on save"));
    // The edited entry was at index 2. Removing index 0 moves it to 1, and the editing position
    // must move along or the text would land on another entry.
    QCOMPARE(list->editor().editingIndex(), std::optional<int>(1));
    // The editor is fetched again and the earlier pointer left alone, as the removal may have
    // rebuilt the rows.
    QTRY_VERIFY(list->titleEditor());
    QCOMPARE(list->titleEditor()->text(), QStringLiteral(" GRN "));
    QTest::keyClick(list->titleEditor(), Qt::Key_Return);
    QCOMPARE(m_env->notifier.lastMessage(), QStringLiteral("Title updated successfully"));

    // The removed entry is simply absent from the body, the others keep their order, and " GRN "
    // has lost its spaces on being committed.
    const QJsonArray docs = dialog->form().saveBody().value("doc_info").toArray();
    QCOMPARE(docs, (QJsonArray{QJsonObject{{"document", "Delivery Note"}, {"title", "DN"}},
                               QJsonObject{{"document", "Purchase Invoice"}, {"title", "GRN"}}}));
    // Nothing reached the server.
    QCOMPARE(posts(), 0);
    dialog->cancelButton()->click();
}

// Closing the dialog doesn't call the save back. Its result is still stored, but the things meant
// for an open dialog, the callback and the session notice, don't happen.
void TestCompanySettingsPopup::cancelDuringSaveClosesAtOnce()
{
    int savedCalls = 0;
    CompanySettingsDialog *dialog = open([&savedCalls] { ++savedCalls; });
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    QTRY_VERIFY(!dialog->customersLoading());
    m_env->backend->state<SampleCompanyState>();
    m_env->server.onMethod("POST", kFunction, [this](const FakeRequest &req) {
        SampleCompanyState &state = m_env->backend->state<SampleCompanyState>();
        state.record.insert(QStringLiteral("slogan"), req.json().value("slogan").toString());
        // The record is changed as soon as the request arrives and just the answer is held back,
        // so the Cancel click lands while the save is still under way.
        return FakeResponse::message(state.answerFor(req)).after(200);
    });
    dialog->textField("slogan")->setPlainText(QStringLiteral("Late but stored"));
    QSignalSpy sessionNotified(m_env->auth.get(), &AuthProvider::changed);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_window->widget.findChild<CompanySettingsDialog *>());

    // The save still ends: stored, and its maker told once, in the words of
    // a write whose screen has gone; nobody called.
    QTRY_COMPARE(m_env->company.currentCompany().slogan, QStringLiteral("Late but stored"));
    // Compares the whole list, so the usual success message must not appear beside this one.
    QTRY_COMPARE(m_env->notifier.messages(), QStringList{QStringLiteral("Change to the company settings was recorded.")});
    QCOMPARE(savedCalls, 0);
    // A save whose dialog stays open gives 1 here and calls the callback once.
    QCOMPARE(sessionNotified.size(), 0);
}

// Both heights are 88 % of the window's: 900 gives 792 and 700 gives 616. The narrow width is 92 %
// of 800, or 736, while 92 % of 1400 would be 1288, so the wide row covers a card that no longer
// grows in step with its window.
void TestCompanySettingsPopup::layoutFollowsTheWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("wide") << QSize(1400, 900) << 940 << 792;
    QTest::newRow("narrow") << QSize(800, 700) << 736 << 616;
}

void TestCompanySettingsPopup::layoutFollowsTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, width);
    QFETCH(int, height);
    // Resized before opening, so the card is measured against the row's size and not the 1280 x
    // 820 the window starts with.
    m_window->widget.resize(window);
    CompanySettingsDialog *dialog = open();
    // Waiting for the width also waits for the layout; the height is then read from the same pass.
    QTRY_COMPARE(dialog->card()->width(), width);
    QCOMPARE(dialog->card()->height(), height);
    dialog->cancelButton()->click();
}

// The rail and the section cards are marked with pictures from the program's
// icon set, not with letters standing in for icons; the show-header choice is
// a field like the text boxes beside it.
void TestCompanySettingsPopup::sectionMarksAndFieldsInTheProgramsLook()
{
    CompanySettingsDialog *dialog = open();
    QTRY_COMPARE(dialog->loadState(), CompanySettingsDialog::LoadState::Loaded);
    const QStringList titles{QStringLiteral("Basic Information"), QStringLiteral("Customer Settings"),
                             QStringLiteral("Document Settings"), QStringLiteral("Contact Information"),
                             QStringLiteral("Branding")};
    // The index ties three things together: the title, the rail button named companyNav0 to
    // companyNav4, and the section card. A new or moved section needs the same place in each.
    for (int i = 0; i < titles.size(); ++i) {
        auto *nav = dialog->findChild<QPushButton *>(QStringLiteral("companyNav%1").arg(i));
        QVERIFY(nav);
        QCOMPARE(nav->text(), titles.at(i));
        QVERIFY(!nav->icon().isNull());
        QWidget *section = dialog->sectionCard(i);
        QVERIFY(section);
        auto *mark = section->findChild<QLabel *>(QStringLiteral("companySectionIcon"));
        QVERIFY2(mark, qPrintable(titles.at(i)));
        // A QLabel shows either text or a picture, so an empty text and a filled pixmap together
        // rule out a letter used as an icon.
        QVERIFY(mark->text().isEmpty());
        QVERIFY(!mark->pixmap().isNull());
    }
    auto *showHeader = dialog->findChild<QComboBox *>(QStringLiteral("field_show_header"));
    QVERIFY(showHeader);
    QCOMPARE(showHeader->property("variant").toString(), QStringLiteral("field"));
    dialog->cancelButton()->click();
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestCompanySettingsPopup)
#include "tst_CompanySettingsPopup.moc"
