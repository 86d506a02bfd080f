/*
 * Checks the company settings code from end to end: the form built from a server record, the title
 * editor, the notification texts, the load, save and read-back calls, and the customer search. The
 * first tests work on plain values, and the later ones run coroutines to their end with
 * QCoro::waitFor against a fake server, then compare requests, server state, local database and
 * shown notices. They share one environment, m_env, which is built and signed in before each test
 * or data row and destroyed after it. A test that replaces a server route does so before the call
 * under test, and after any loadForm() that still needs the normal answer.
 */
#include "OwnAnswers.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"
#include "ShellTestEnv.h"
#include "core/company/CompanyFetch.h"
#include "core/company/CompanySettingsForm.h"
#include "core/company/CompanySettingsService.h"
#include "core/company/CustomerSuggestionModel.h"
#include "core/company/DocumentTitleEditor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace CompanySettingsText;

namespace {

// Text that is not valid JSON, or is not an object, gives an empty object and no failure, so a
// typing slip in a test record looks like a record without members.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Leaving out the title gives nullopt, which the tests keep apart from an empty title.
DocInfoEntry doc(const QString &document, std::optional<QString> title = std::nullopt)
{
    DocInfoEntry e;
    e.document = document;
    e.title = std::move(title);
    return e;
}

QStringList documentsOf(const QList<DocInfoEntry> &entries)
{
    QStringList out;
    for (const DocInfoEntry &e : entries)
        out << e.document + u'=' + e.title.value_or(QStringLiteral("<none>"));
    return out;
}

// Used both to install replacement routes and to pick out recorded requests, so the two cannot
// drift apart.
const QString kFunction = QString::fromLatin1(CompanyFetch::kFunction);

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data function once per
// row. init() and cleanup() surround every such run, so nothing a row does to the server, the
// database or the session reaches the next one.
class TestCompanySettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // The form and its save body.
    void formFromRecord_data();
    void formFromRecord();
    void saveBodyTrimsAndFills();
    void showHeaderChoice_data();
    void showHeaderChoice();

    // Document titles.
    void addDocumentTypes_data();
    void addDocumentTypes();
    void editingTitles();
    void removingAdjustsEditing_data();
    void removingAdjustsEditing();

    // Notification texts of a save.
    void serverResponseText_data();
    void serverResponseText();
    void saveErrorText_data();
    void saveErrorText();
    void readBackSummary();

    // Against the sample backend.
    void loadEditSaveReadBackStore();
    void loadOutcomes_data();
    void loadOutcomes();
    void saveRefusedShowsThreeNotices();
    void saveNotAnsweredByTheServerIsNoSuccess_data();
    void saveNotAnsweredByTheServerIsNoSuccess();
    void readBackFailureStoresNothing();
    void serverChangingShowHeaderWarnsButStores();
    void closedDuringSaveStillStoresAndTellsItsMaker();

    // The default-customer search.
    void customerListRequest();
    void customerListFailures_data();
    void customerListFailures();
    void suggestions_data();
    void suggestions();

private:
    // Built anew on each call because m_env is replaced for every test. It dereferences the
    // session, so it may be called only after init() has made the environment.
    CompanySettings::Endpoint endpoint() const
    {
        return CompanySettings::Endpoint::forSession(m_env->api, m_env->server.baseUrl(), *m_env->auth);
    }
    // The context borrows raw pointers into m_env and must not outlive the test. With no argument
    // isOpen stays an empty function, and the tests then expect the notices of an open dialog;
    // passing one that returns false plays a dialog that has closed.
    CompanySettings::SaveContext saveContext(std::function<bool()> isOpen = {})
    {
        CompanySettings::SaveContext c;
        c.company = &m_env->company;
        c.auth = m_env->auth.get();
        c.notifier = &m_env->notifier;
        c.isOpen = std::move(isOpen);
        return c;
    }
    // Runs a real load against the fake server, so it adds a GET to the recorded requests. Tests
    // that count requests clear them, or note their number, after calling it.
    CompanySettingsForm loadForm()
    {
        const CompanySettings::LoadResult r = QCoro::waitFor(CompanySettings::fetchCurrentCompanyInfo(endpoint()));
        // QVERIFY expands to a return without a value, which a function returning a form cannot
        // contain, hence the lambda. A failed check leaves just the lambda: the test is marked as
        // failed, but r.form is still returned to the caller.
        [&] { QVERIFY(r.loaded()); }();
        return r.form;
    }

    // Set in init() and reset in cleanup(), so it is null outside a running test. The endpoint and
    // save context refer to what it owns.
    std::unique_ptr<ShellTestEnv> m_env;
};

// The clearing comes after the sign-in, so that nothing the sign-in leaves behind is counted in
// tests that expect an exact number of requests or no notices.
void TestCompanySettings::init()
{
    m_env = std::make_unique<ShellTestEnv>();
    m_env->signIn(QStringLiteral("Admin"));
    m_env->server.clearRequests();
    m_env->notifier.clear();
}

void TestCompanySettings::cleanup()
{
    m_env.reset();
}

// Each row gives a raw record and the form expected from it. Currency and show_header have
// defaults, "UGX" and "Yes", while a missing abbreviation stays empty.
void TestCompanySettings::formFromRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("showHeader");
    QTest::addColumn<QString>("abbr");
    QTest::addColumn<QStringList>("docs");

    QTest::newRow("empty record") << QByteArray("{}") << "UGX" << "Yes" << "" << QStringList();
    // The number 42 must arrive as the text "42", and "NO" must keep its case, since the stored
    // spelling is what goes back to the server.
    QTest::newRow("number as text") << QByteArray(R"({"abbr":42,"currency":"USD","show_header":"NO"})") << "USD" << "NO"
                                    << "42" << QStringList();
    QTest::newRow("nulls count as absent") << QByteArray(R"({"currency":null,"show_header":null,"abbr":null})") << "UGX"
                                           << "Yes" << "" << QStringList();
    // The second entry has no title and must stay without one, not turn into an empty title. Extra
    // members such as idx do not keep an entry from being read.
    QTest::newRow("doc_info list with extra members")
        << QByteArray(R"({"doc_info":[{"document":"Sales Invoice","title":"ORDER","idx":1},{"document":"Purchase Invoice"}]})")
        << "UGX" << "Yes" << "" << QStringList{"Sales Invoice=ORDER", "Purchase Invoice=<none>"};
    // Here the value of doc_info is a string that holds JSON, so it has to be parsed a second time
    // to reach the entries.
    QTest::newRow("doc_info as JSON text") << QByteArray(R"({"doc_info":"[{\"document\":\"Sales Invoice\",\"title\":\"Slip\"}]"})")
                                           << "UGX" << "Yes" << "" << QStringList{"Sales Invoice=Slip"};
}

void TestCompanySettings::formFromRecord()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, currency);
    QFETCH(QString, showHeader);
    QFETCH(QString, abbr);
    QFETCH(QStringList, docs);
    const CompanySettingsForm f = CompanySettingsForm::fromRecord(parse(record));
    QCOMPARE(f.currency, currency);
    QCOMPARE(f.showHeader, showHeader);
    QCOMPARE(f.abbr, abbr);
    // No row has a country, so this holds for all of them: a field without a default stays empty.
    QCOMPARE(f.country, QString());
    QCOMPARE(documentsOf(f.docInfo), docs);
}

// Mixes values that came from the record with values set on the form, because saveBody() must trim
// both. " Nuvex Ltd " was never edited after loading and is still sent without its spaces.
void TestCompanySettings::saveBodyTrimsAndFills()
{
    CompanySettingsForm f = CompanySettingsForm::fromRecord(
        parse(R"({"company_name":" Nuvex Ltd ","domain":"shop.test","doc_info":[{"document":"Sales Invoice","idx":3}]})"));
    f.customCompanyFullName = QStringLiteral("  Nuvex Supermarket  ");
    f.abbr = QStringLiteral("\tNX ");
    // Blank text counts as nothing after trimming, so "   " must be sent as the default "Yes" and
    // not as an empty value.
    f.showHeader = QStringLiteral("   ");
    // A name that is not among the customers is still sent, since the form does not check it
    // against the list.
    f.defaultCustomer = QStringLiteral("  Not A Listed Customer ");
    // Trimming touches the two ends only: the line break between "Plot 1" and "Kampala" is part of
    // the address and must survive.
    f.address = QStringLiteral(" Plot 1\nKampala \n");
    const QJsonObject body = f.saveBody();

    QCOMPARE(body.value("company_name").toString(), QStringLiteral("Nuvex Ltd"));
    QCOMPARE(body.value("domain").toString(), QStringLiteral("shop.test"));
    QCOMPARE(body.value("custom_company_full_name").toString(), QStringLiteral("Nuvex Supermarket"));
    QCOMPARE(body.value("abbr").toString(), QStringLiteral("NX"));
    QCOMPARE(body.value("show_header").toString(), QStringLiteral("Yes"));
    QCOMPARE(body.value("default_customer").toString(), QStringLiteral("Not A Listed Customer"));
    QCOMPARE(body.value("address").toString(), QStringLiteral("Plot 1\nKampala"));
    QCOMPARE(body.value("currency").toString(), QStringLiteral("UGX"));
    // Only document and title per entry; an absent title is sent as "".
    const QJsonArray docs = body.value("doc_info").toArray();
    QCOMPARE(docs.size(), 1);
    QCOMPARE(docs.first().toObject(), QJsonObject({{"document", "Sales Invoice"}, {"title", ""}}));
    // Members the record lacked are sent too, so the body has a fixed number of keys. Adding or
    // dropping a field in saveBody() has to be matched here.
    QCOMPARE(body.keys().size(), 13);

    // An empty list is sent as an empty list; a stored "NO" goes back unchanged.
    f.docInfo.clear();
    f.showHeader = QStringLiteral("NO");
    // Comparing with an array value, not just with a size of zero, also catches a member left out
    // altogether, which would read as undefined.
    QCOMPARE(f.saveBody().value("doc_info"), QJsonValue(QJsonArray()));
    QCOMPARE(f.saveBody().value("show_header").toString(), QStringLiteral("NO"));
}

// The choice is what the form offers for a stored text. Empty counts as "yes", and case is
// ignored: "YES" gives "yes" and "nO" gives "no".
void TestCompanySettings::showHeaderChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("choice");
    QTest::newRow("empty") << "" << "yes";
    QTest::newRow("Yes") << "Yes" << "yes";
    QTest::newRow("YES") << "YES" << "yes";
    QTest::newRow("No") << "No" << "no";
    QTest::newRow("nO") << "nO" << "no";
    // Receipts hide the header for anything but "yes".
    QTest::newRow("other text") << "maybe" << "no";
}

void TestCompanySettings::showHeaderChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, choice);
    CompanySettingsForm f;
    f.showHeader = stored;
    QCOMPARE(f.showHeaderChoice(), choice);
}

// A type counts as present whatever its case, and a missing one is appended at the end. With only
// "Purchase Invoice" in the list, "Sales Invoice" therefore ends up second, although it comes
// first when both are added.
void TestCompanySettings::addDocumentTypes_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("none") << QStringList() << QStringList{"Sales Invoice=Order", "Purchase Invoice=Receipt"}
                          << QStringList{"Added Sales Invoice with title \"Order\"",
                                         "Added Purchase Invoice with title \"Receipt\""};
    // The existing entry keeps its own spelling and its title "Mine"; only the purchase type is
    // new, so there is one notice.
    QTest::newRow("sales invoice in any case")
        << QStringList{"sales INVOICE"} << QStringList{"sales INVOICE=Mine", "Purchase Invoice=Receipt"}
        << QStringList{"Added Purchase Invoice with title \"Receipt\""};
    QTest::newRow("purchase only") << QStringList{"Purchase Invoice"}
                                   << QStringList{"Purchase Invoice=Mine", "Sales Invoice=Order"}
                                   << QStringList{"Added Sales Invoice with title \"Order\""};
    QTest::newRow("both") << QStringList{"Purchase Invoice", "Sales Invoice"}
                          << QStringList{"Purchase Invoice=Mine", "Sales Invoice=Mine"}
                          << QStringList{"Both document types already exist"};
}

void TestCompanySettings::addDocumentTypes()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, after);
    QFETCH(QStringList, notices);
    DocumentTitleEditor editor;
    QList<DocInfoEntry> entries;
    for (const QString &d : existing)
        entries << doc(d, QStringLiteral("Mine"));
    editor.setEntries(entries);
    const QList<DocumentTitleEditor::Notice> shown = editor.addDocumentTypes();
    QCOMPARE(documentsOf(editor.entries()), after);
    QStringList texts;
    for (const auto &n : shown) {
        texts << n.text;
        QCOMPARE(n.durationMs, 2000);
        // Finding nothing to add is the one case told as an error. The check derives the flag from
        // the text, so rewording the "Both ..." notice would need a change here as well.
        QCOMPARE(n.isError, n.text.startsWith(QLatin1String("Both")));
    }
    QCOMPARE(texts, notices);
}

// One editor is taken through a whole sequence, so each step starts from the state the one before
// it left. Moving a block changes what the later checks mean.
void TestCompanySettings::editingTitles()
{
    DocumentTitleEditor editor;
    editor.setEntries({doc("Sales Invoice", QStringLiteral("ORDER")), doc("Purchase Invoice")});

    // Nothing in editing: saving does nothing.
    QVERIFY(!editor.saveEditedTitle());

    editor.startEditingTitle(1);
    // The second entry has no title, and editing it starts from empty text.
    QCOMPARE(editor.editText(), QString());
    editor.setEditText(QStringLiteral("typed for the second"));
    // Another entry: what was typed is dropped.
    editor.startEditingTitle(0);
    QCOMPARE(editor.editingIndex(), std::optional<int>(0));
    QCOMPARE(editor.editText(), QStringLiteral("ORDER"));

    editor.setEditText(QStringLiteral("   "));
    const auto refused = editor.saveEditedTitle();
    // The optional is tested before it is read: empty would mean that nothing was being edited,
    // which is a different result from a refusal.
    QVERIFY(refused && refused->isError);
    QCOMPARE(refused->text, QStringLiteral("Title cannot be empty"));
    // A refused title keeps the edit open and the typed text as it was, spaces included, so that
    // the user can correct it.
    QCOMPARE(editor.editingIndex(), std::optional<int>(0));
    QCOMPARE(editor.editText(), QStringLiteral("   "));

    editor.setEditText(QStringLiteral("  Sale Slip "));
    const auto saved = editor.saveEditedTitle();
    QVERIFY(saved && !saved->isError);
    QCOMPARE(saved->text, QStringLiteral("Title updated successfully"));
    // The stored title is the trimmed text, "Sale Slip" from "  Sale Slip ". Success also closes
    // the edit and empties its text.
    QCOMPARE(editor.entries().at(0).title, std::optional<QString>(QStringLiteral("Sale Slip")));
    QVERIFY(!editor.isEditing());
    QCOMPARE(editor.editText(), QString());

    editor.startEditingTitle(1);
    editor.setEditText(QStringLiteral("never kept"));
    editor.cancelEditing();
    QVERIFY(!editor.isEditing());
    // Cancelling must leave the title absent. An empty string here would mean that the edit had
    // written to the entry.
    QCOMPARE(editor.entries().at(1).title, std::nullopt);

    // The editing state survives additions.
    editor.startEditingTitle(1);
    editor.setEditText(QStringLiteral("Goods received"));
    // Setting the entries ends a running edit, even when the list is the same, since an index into
    // the old list need not fit the new one. The edit has to be started again for the next check.
    editor.setEntries(editor.entries());
    QVERIFY(!editor.isEditing());
    editor.startEditingTitle(1);
    editor.setEditText(QStringLiteral("Goods received"));
    editor.addDocumentTypes();
    QCOMPARE(editor.editingIndex(), std::optional<int>(1));
    QCOMPARE(editor.editText(), QStringLiteral("Goods received"));
    // With two entries, index 7 is out of range. The call is ignored, and the edit that was
    // running goes on at index 1.
    editor.startEditingTitle(7);
    QCOMPARE(editor.editingIndex(), std::optional<int>(1));
}

// Three entries, with the removed one before, at and after the edited one. The edit follows its
// document, not its position: editing 2 and removing 0 leaves the edit at 1.
void TestCompanySettings::removingAdjustsEditing_data()
{
    QTest::addColumn<int>("editing");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("editingAfter"); // -1: none
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("before the edited one") << 2 << 0 << 1 << "typed";
    QTest::newRow("the edited one") << 1 << 1 << -1 << "";
    QTest::newRow("after the edited one") << 0 << 2 << 0 << "typed";
}

void TestCompanySettings::removingAdjustsEditing()
{
    QFETCH(int, editing);
    QFETCH(int, removed);
    QFETCH(int, editingAfter);
    QFETCH(QString, textAfter);
    DocumentTitleEditor editor;
    editor.setEntries({doc("Sales Invoice", QStringLiteral("A")), doc("Purchase Invoice", QStringLiteral("B")),
                       doc("Delivery Note", QStringLiteral("C"))});
    // Both names are read before the removal, because the indices mean other entries afterwards.
    const QString removedDocument = editor.entries().at(removed).document;
    const QString editedDocument = editor.entries().at(editing).document;
    editor.startEditingTitle(editing);
    editor.setEditText(QStringLiteral("typed"));

    const auto notice = editor.removeDocumentRow(removed);
    QVERIFY(notice);
    // The wording matters: removal changes only the editor's list, and the server learns of it
    // when the shorter list is saved.
    QCOMPARE(notice->text, QStringLiteral("Removed \"%1\" - Will be deleted on save").arg(removedDocument));
    QCOMPARE(notice->durationMs, 3000);
    QVERIFY(!notice->isError);
    QCOMPARE(editor.entries().size(), 2);
    if (editingAfter < 0) {
        QVERIFY(!editor.isEditing());
    } else {
        QCOMPARE(editor.editingIndex(), std::optional<int>(editingAfter));
        // The index alone could be right by chance, so the entry it points to must also be the
        // document that was being edited.
        QCOMPARE(editor.entries().at(editingAfter).document, editedDocument);
    }
    QCOMPARE(editor.editText(), textAfter);
}

// Covers how the body of a save's answer is turned into a notice. A record in "message" is summed
// up, a body without "message" is itself read as the record, and a text in "message" is shown as
// it is.
void TestCompanySettings::serverResponseText_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    // The Docs line appears only when there are entries, and the count reads "1 item" but "0
    // items".
    QTest::newRow("record in message")
        << R"({"message":{"company_name":"Nuvex","show_header":"No","doc_info":[{"document":"Sales Invoice","title":"Order"}]}})"
        << "Server Response:\nName: Nuvex\nCustom Name: N/A\nShow Header: No\nDoc Info: 1 item\n"
           "Docs: [{\"document\":\"Sales Invoice\",\"title\":\"Order\"}]";
    QTest::newRow("no doc_info, no message") << R"({"company_name":"Nuvex","custom_company_full_name":"Nuvex Ltd"})"
                                             << "Server Response:\nName: Nuvex\nCustom Name: Nuvex Ltd\nShow Header: N/A\n"
                                                "Doc Info: 0 items";
    QTest::newRow("message is a text") << R"({"message":"Saved"})" << "Server Response:\nSaved";
    // A null message is not shown as text. The answer is read as a record with none of the
    // expected members, so each reads N/A and the list counts as empty.
    QTest::newRow("message null") << R"({"message":null,"exc":"x"})"
                                  << "Server Response:\nName: N/A\nCustom Name: N/A\nShow Header: N/A\nDoc Info: 0 items";
    // A body that is not the server's JSON (a page) is never shown.
    QTest::newRow("not JSON") << QString(250, u'x') << QString();
    QTest::newRow("a page") << "<html>oops</html>" << QString();
}

void TestCompanySettings::serverResponseText()
{
    QFETCH(QString, body);
    QFETCH(QString, text);
    QCOMPARE(serverResponse(body), text);
}

// The text is looked for in steps: a text in "message", then the "message" inside an object, then
// that object as JSON, and last the bare status. Markup is removed from a message, but its line
// breaks stay.
void TestCompanySettings::saveErrorText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    // Neither the body of a page nor its markup: the status says it.
    QTest::newRow("a page") << 404 << "<html><body><h1>404 Not Found</h1></body></html>" << "Server error: 404";
    QTest::newRow("text not JSON") << 503 << QString(260, u'z') << "Server error: 503";
    QTest::newRow("message with markup") << 417 << R"({"message":"<b>Abbr</b> is too long"})" << "Abbr is too long";
    QTest::newRow("message object with message") << 417 << R"({"message":{"message":"Abbr is too long\nline 2"}})"
                                                 << "Abbr is too long\nline 2";
    // An object without its own message is shown as compact JSON, so the user at least sees what
    // the server sent.
    QTest::newRow("message object without message") << 417 << R"({"message":{"code":7}})" << R"({"code":7})";
    QTest::newRow("message text") << 403 << R"({"message":"Not permitted"})" << "Not permitted";
    QTest::newRow("no message") << 500 << R"({"exc_type":"X"})" << "Server error: 500";
}

void TestCompanySettings::saveErrorText()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, text);
    QCOMPARE(saveError(status, body), text);
}

void TestCompanySettings::readBackSummary()
{
    const QJsonObject sent = parse(R"({"show_header":"Yes","doc_info":[{"document":"A","title":"1"}]})");
    // The titles differ, "1" sent and "x" read back, and the two still match. For the entries it
    // is the number that is compared, not their content.
    QVERIFY(readBackMatches(sent, parse(R"({"show_header":"Yes","doc_info":[{"document":"A","title":"x"}],"custom_company_full_name":"C"})")));
    // Qualified because inside this class the plain name finds the test method of the same name
    // and hides the function brought in by the using directive.
    QCOMPARE(CompanySettingsText::readBackSummary(
                 sent, parse(R"({"show_header":"Yes","doc_info":[{"document":"A"}],"custom_company_full_name":"C"})")),
             QStringLiteral("Company updated successfully!\nCustom Name: C\nShow Header: Yes\nDoc Info: 1 item"));
    // Case counts; a missing member reads "Not saved"; so does a lost entry.
    QVERIFY(!readBackMatches(sent, parse(R"({"show_header":"yes","doc_info":[{}]})")));
    QVERIFY(!readBackMatches(sent, parse(R"({"doc_info":[{}]})")));
    QVERIFY(!readBackMatches(sent, parse(R"({"show_header":"Yes","doc_info":[]})")));
    QCOMPARE(CompanySettingsText::readBackSummary(sent, parse(R"({"doc_info":[{}]})")),
             QStringLiteral("Update completed but may have issues!\nShow Header Sent: Yes\nShow Header Saved: Not saved\n"
                            "Check server logs."));
}

// The whole path of a successful save: load, edit, POST, read-back, then the same values checked
// on the server, in memory, in the database and in the notices. The spies and the cleared request
// list must be in place before the save, or its signals and calls would be missed or mixed with
// the load's.
void TestCompanySettings::loadEditSaveReadBackStore()
{
    CompanySettingsForm form = loadForm();
    QCOMPARE(form.companyName, QLatin1String(SampleCompanyState::kCompanyName));
    QCOMPARE(form.defaultCustomer, QLatin1String(SampleCompanyState::kDefaultCustomer));
    QCOMPARE(form.docInfo.size(), 2);
    const FakeRequest load = m_env->server.lastRequestTo(kFunction);
    QCOMPARE(load.method, QByteArray("GET"));
    QVERIFY(m_env->backend->hasBasicAuth(load));
    QCOMPARE(load.header("content-type"), QByteArray("application/json"));

    // The user edits, adds a title and picks another customer.
    form.customCompanyFullName = QStringLiteral("  Nuvex Fresh Market ");
    form.slogan = QStringLiteral("Fresh every day");
    form.showHeader = QStringLiteral("No");
    form.defaultCustomer = QStringLiteral("Nakato Grace");
    DocumentTitleEditor titles;
    titles.setEntries(form.docInfo);
    // Row 1 goes first, which leaves row 0 where it is, so the edit that follows still means the
    // first entry.
    titles.removeDocumentRow(1);
    titles.startEditingTitle(0);
    titles.setEditText(QStringLiteral("ORDER SLIP"));
    // The returned optional is dereferenced without a test, which holds because an edit was
    // started just above.
    QVERIFY(!titles.saveEditedTitle()->isError);
    form.docInfo = titles.entries();

    QSignalSpy sessionNotified(m_env->auth.get(), &AuthProvider::changed);
    QSignalSpy companyChanged(&m_env->company, &CompanyHolder::changed);
    m_env->server.clearRequests();
    const CompanySettings::SaveResult saved =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext()));
    QCOMPARE(saved.status, CompanySettings::SaveResult::Status::Saved);

    // POST of the whole record, then a GET to read it back.
    const QList<FakeRequest> calls = m_env->server.requestsTo(kFunction);
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).method, QByteArray("POST"));
    QVERIFY(m_env->backend->hasBasicAuth(calls.at(0)));
    QCOMPARE(calls.at(0).header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    // The server must receive the body exactly as saveBody() builds it, with nothing added or
    // dropped on the way.
    QCOMPARE(calls.at(0).json(), form.saveBody());
    QCOMPARE(calls.at(1).method, QByteArray("GET"));

    // The server has it, the local record has it, the session told its listeners.
    const QJsonObject onServer = m_env->backend->state<SampleCompanyState>().record;
    QCOMPARE(onServer.value("custom_company_full_name").toString(), QStringLiteral("Nuvex Fresh Market"));
    QCOMPARE(m_env->company.currentCompany().customCompanyFullName, QStringLiteral("Nuvex Fresh Market"));
    // The remaining entry supplies the receipt title. With the other one removed, the purchase
    // title falls back to the plain document name.
    QCOMPARE(m_env->company.currentCompany().receiptTitle(), QStringLiteral("ORDER SLIP"));
    QCOMPARE(m_env->company.currentCompany().purchaseInvoiceTitle(), QStringLiteral("Purchase Invoice"));
    QCOMPARE(m_env->company.currentCompany().defaultCustomer, QStringLiteral("Nakato Grace"));
    QVERIFY(!m_env->company.currentCompany().showCompanyHeader());
    // Read from the database itself, since the holder checked above could be right in memory
    // without anything having been written.
    const QJsonObject stored = QCoro::waitFor(m_env->database.loadCompanyInfo());
    QCOMPARE(stored.value("slogan").toString(), QStringLiteral("Fresh every day"));
    QCOMPARE(stored.value("show_header").toString(), QStringLiteral("No"));
    // The holder may report more than one change while it takes the record in, but the session
    // must tell its listeners exactly once.
    QVERIFY(companyChanged.size() >= 1);
    QCOMPARE(sessionNotified.size(), 1);

    // What the user saw: the server's answer, then the comparison.
    QCOMPARE(m_env->notifier.shown().size(), 2);
    QVERIFY(m_env->notifier.messages().at(0).startsWith(QStringLiteral("Server Response:\nName: Nuvex Supermarket")));
    QVERIFY(!m_env->notifier.shown().at(0).options.isError);
    // "1 item" follows from the removed row: two entries were loaded and one was sent and read
    // back.
    QCOMPARE(m_env->notifier.messages().at(1),
             QStringLiteral("Company updated successfully!\nCustom Name: Nuvex Fresh Market\nShow Header: No\nDoc Info: 1 item"));
    QCOMPARE(m_env->notifier.shown().at(1).options.durationMs, 8000);
    QVERIFY(!m_env->notifier.shown().at(1).options.isError);

    // A new load shows what was saved.
    QCOMPARE(loadForm().slogan, QStringLiteral("Fresh every day"));
}

// Two kinds of failed load are told apart. NotAccepted is an answer with an error status or
// without a message, and Failed is one whose content cannot be used as a record.
void TestCompanySettings::loadOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    using S = CompanySettings::LoadResult::Status;
    // The body has a usable message object, so this row shows that the status is judged first.
    QTest::newRow("500") << 500 << QByteArray(R"({"message":{}})") << int(S::NotAccepted);
    QTest::newRow("no message") << 200 << QByteArray(R"({"data":{}})") << int(S::NotAccepted);
    QTest::newRow("message is a text") << 200 << QByteArray(R"({"message":"x"})") << int(S::Failed);
    QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(S::Failed);
}

void TestCompanySettings::loadOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    // The handler copies the row's values, since it runs later, inside waitFor. It takes the place
    // of the normal GET route until the environment is destroyed.
    m_env->server.onMethod("GET", kFunction, [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    const CompanySettings::LoadResult r = QCoro::waitFor(CompanySettings::fetchCurrentCompanyInfo(endpoint()));
    QCOMPARE(int(r.status), outcome);
    QVERIFY(!r.loaded());
    QVERIFY(!r.error.isEmpty());
    // A failed load shows nothing by itself; the caller gets the reason in r.error.
    QVERIFY(m_env->notifier.shown().isEmpty());
}

// A refused save gives three notices in a fixed order: the answer summed up, the server's full
// message, and a short failure line. It is tried with an error status and then with status 200,
// and the database must be unchanged after both.
void TestCompanySettings::saveRefusedShowsThreeNotices()
{
    const CompanySettingsForm form = loadForm();
    m_env->server.onMethod("POST", kFunction, [](const FakeRequest &) {
        return FakeResponse::json(parse(R"({"message":{"message":"Abbreviation already used\nTraceback ..."}})"), 417);
    });
    // Taken before the save, so that the later comparisons show whether either refusal wrote
    // anything.
    const QJsonObject before = QCoro::waitFor(m_env->database.loadCompanyInfo());
    const CompanySettings::SaveResult r =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext()));
    QCOMPARE(r.status, CompanySettings::SaveResult::Status::Failed);
    // The first text is all N/A because the object in "message" has none of the record's members.
    // The second keeps the server's line break, while the third stops at the first line:
    // "Abbreviation already used" without "Traceback ...".
    QCOMPARE(m_env->notifier.messages(),
             (QStringList{QStringLiteral("Server Response:\nName: N/A\nCustom Name: N/A\nShow Header: N/A\nDoc Info: 0 items"),
                          QStringLiteral("Abbreviation already used\nTraceback ..."),
                          QStringLiteral("Failed to update: Exception: Abbreviation already used")}));
    QCOMPARE(m_env->notifier.shown().at(0).options.durationMs, 8000);
    QVERIFY(m_env->notifier.shown().at(0).options.isError);
    QCOMPARE(m_env->notifier.shown().at(1).options.durationMs, 6000);
    QCOMPARE(m_env->notifier.shown().at(2).options.durationMs, 5000);
    // No read-back, nothing stored.
    QCOMPARE(m_env->server.lastRequestTo(kFunction).method, QByteArray("POST"));
    QCOMPARE(QCoro::waitFor(m_env->database.loadCompanyInfo()), before);

    // A no with status 200, in the status style: the same three notices, in its words.
    m_env->notifier.clear();
    m_env->server.onMethod("POST", kFunction, [](const FakeRequest &) {
        return FakeResponse::message(parse(R"({"status":"failed","message":"Abbreviation already used"})"));
    });
    const CompanySettings::SaveResult at200 =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext()));
    QCOMPARE(at200.status, CompanySettings::SaveResult::Status::Failed);
    // The summary comes first and is skipped here, so its wording for this kind of answer is left
    // open; the two that follow are fixed.
    QCOMPARE(m_env->notifier.messages().mid(1),
             (QStringList{QStringLiteral("Abbreviation already used"),
                          QStringLiteral("Failed to update: Exception: Abbreviation already used")}));
    for (const RecordingNotifier::Shown &s : m_env->notifier.shown())
        QVERIFY2(s.options.isError, qPrintable(s.message));
    QCOMPARE(QCoro::waitFor(m_env->database.loadCompanyInfo()), before);
}

// Each row combines what the server sends back, whether the save really took effect, and whether
// the read-back works. The expected text is built from a reason and an ending: a gateway page with
// a working read-back gives gateway + readNow, and with a failing one gateway + check.
void TestCompanySettings::saveNotAnsweredByTheServerIsNoSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("booked"); // the shop's own route took the save before the page came back
    QTest::addColumn<bool>("readBack"); // the read that follows is answered
    const QByteArray nginx504 = "<html>\r\n<head><title>504 Gateway Time-out</title></head>\r\n<body>\r\n<center><h1>504 "
                                "Gateway Time-out</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";
    const QByteArray hotspot = "<html><body><h1>Welcome</h1></body></html>";
    const QString readNow = QStringLiteral(" The change may have been saved: the settings were read back from the server, "
                                           "open them to see what it holds.");
    const QString check = QStringLiteral(" The change may have been saved: check the company settings before saving again.");
    const QString gateway = QStringLiteral("Change to the company settings: The server's gateway answered 504 Gateway Time-out.");
    const QString unread = QStringLiteral("Change to the company settings: The server's answer could not be read.");
    QTest::newRow("gateway's 504") << 504 << nginx504 << gateway + readNow << true << true;
    // The user is told the same as in the row above, because a gateway page does not reveal
    // whether the save was taken. The difference shows in the slogan that is read back.
    QTest::newRow("gateway's 504, not taken") << 504 << nginx504 << gateway + readNow << false << true;
    QTest::newRow("gateway's 504, read-back fails") << 504 << nginx504 << gateway + check << true << false;
    QTest::newRow("200 with a page") << 200 << hotspot << unread + readNow << true << true;
    QTest::newRow("200 with a page, read-back fails") << 200 << hotspot << unread + check << true << false;
    QTest::newRow("404 page") << 404 << QByteArray("<html><body><h1>404 Not Found</h1></body></html>")
                              << "Failed to update: Exception: Server error: 404" << false << true;
    // The server's own JSON that says neither yes nor no: the save may have been taken.
    const QString neither = QStringLiteral("Change to the company settings: The server's answer said neither yes nor no.");
    // The rows come from the shared lists of answers, so a kind added there is tested here as
    // well.
    for (const QString &kind : OwnAnswers::neither())
        QTest::newRow(qPrintable(kind)) << 200 << OwnAnswers::saysNeither(kind).body << neither + readNow << true << true;
    // Its no with status 200, in any of its words: a failure told in them.
    for (const QString &kind : OwnAnswers::refusals())
        QTest::newRow(qPrintable(kind)) << 200 << OwnAnswers::refusal(kind).body
                                        << QStringLiteral("Failed to update: Exception: ") + OwnAnswers::kRefusal << false << true;
}

// A page in place of the server's answer, or its own answer that says
// neither yes nor no, says neither saved nor refused: it is told once,
// standing until closed, that the change may have been saved, never as a
// success or a failure, and without markup; the record is read back (a read
// is safe) and what the server holds is stored. A page with a refusal's
// status (404), or the server's no in any of its words, is a failure, and
// nothing is read back or stored.
void TestCompanySettings::saveNotAnsweredByTheServerIsNoSuccess()
{
    QFETCH(int, status);
    QFETCH(QByteArray, page);
    QFETCH(QString, told);
    QFETCH(bool, booked);
    QFETCH(bool, readBack);
    CompanySettingsForm form = loadForm();
    form.slogan = QStringLiteral("Changed");
    const QString sloganBefore = m_env->backend->state<SampleCompanyState>().record.value("slogan").toString();
    // The normal route has to be fetched before it is replaced below, as it would no longer be
    // there to call afterwards.
    const FakeHandler shop = m_env->server.route("POST", kFunction);
    QVERIFY(shop);
    m_env->server.onMethod("POST", kFunction, [=](const FakeRequest &req) {
        // Calling the normal handler and dropping its answer makes the server store the record
        // while the till receives something else in its place.
        if (booked)
            (void)shop(req);
        // The rows hold either a page or JSON, and the first character decides the content type: a
        // body starting with a brace is sent as JSON.
        return FakeResponse::raw(page, page.startsWith('{') ? "application/json" : "text/html", status);
    });
    // The expected text also tells which kind of row this is, so the start of the failure wording
    // must stay the same in the data and here.
    const bool refused = told.startsWith(QLatin1String("Failed to update"));
    // Installed after loadForm(), which needs a working GET. The dropped answer then meets only
    // the read-back.
    if (!readBack)
        m_env->server.onMethod("GET", kFunction, [](const FakeRequest &) { return FakeResponse::drop(); });
    const QJsonObject before = QCoro::waitFor(m_env->database.loadCompanyInfo());
    m_env->notifier.clear();
    // The load has already made requests, so their number is noted and the list is cut there to
    // leave only those made by the save.
    const qsizetype calls = m_env->server.requestsTo(kFunction).size();
    const CompanySettings::SaveResult r =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext()));
    // The save once, then (unless refused) the read-back: never a second save.
    const QList<FakeRequest> made = m_env->server.requestsTo(kFunction).mid(calls);
    QCOMPARE(made.first().method, QByteArray("POST"));
    const auto posts = std::count_if(made.begin(), made.end(), [](const FakeRequest &q) { return q.method == "POST"; });
    QCOMPARE(posts, 1);
    // Any request after the first must be a read, as exactly one POST was counted. There has to be
    // one when the outcome is unknown, and none after a refusal.
    QCOMPARE(made.size() > 1, !refused);
    for (const RecordingNotifier::Shown &s : m_env->notifier.shown())
        QVERIFY2(!s.message.contains(u'<') && !s.message.contains(QLatin1String("html"), Qt::CaseInsensitive),
                 qPrintable(s.message));
    // What the shop's route did with it stands as it did.
    const QString slogan = m_env->backend->state<SampleCompanyState>().record.value("slogan").toString();
    // Shows that the till's handling neither repeated nor undid what the server did: "Changed" if
    // it took the save, the old slogan if not.
    QCOMPARE(slogan, booked ? QStringLiteral("Changed") : sloganBefore);
    if (refused) {
        QCOMPARE(r.status, CompanySettings::SaveResult::Status::Failed);
        QCOMPARE(m_env->notifier.lastMessage(), told);
        for (const RecordingNotifier::Shown &s : m_env->notifier.shown())
            QVERIFY2(s.options.isError, qPrintable(s.message));
        QCOMPARE(QCoro::waitFor(m_env->database.loadCompanyInfo()), before);
        return;
    }
    // Told at once, and standing, in words: neither a success nor a failure.
    QCOMPARE(m_env->notifier.messages(), QStringList{told});
    QVERIFY(m_env->notifier.lastShown().options.warning && !m_env->notifier.lastShown().options.isError);
    QCOMPARE(m_env->notifier.stood(), QStringList{told});
    // MayBeSaved means that the server's record could be read and was stored. MayBeSavedUnread
    // means it could not, and the local copy is left alone.
    QCOMPARE(r.status, readBack ? CompanySettings::SaveResult::Status::MayBeSaved
                                : CompanySettings::SaveResult::Status::MayBeSavedUnread);
    QCOMPARE(r.stored(), readBack);
    // What the server holds is what the till keeps, once it could be read.
    const QJsonObject kept = QCoro::waitFor(m_env->database.loadCompanyInfo());
    // The local record follows the server, not the form. When the save was not taken, slogan is
    // the old value, and that is what must be kept.
    if (readBack)
        QCOMPARE(kept.value("slogan").toString(), slogan);
    else
        QCOMPARE(kept, before);
}

// Unlike a page in place of the answer, the POST is clearly accepted here and only the GET fails,
// so the status is ReadBackFailed and the notice speaks of a success.
void TestCompanySettings::readBackFailureStoresNothing()
{
    const CompanySettingsForm form = loadForm();
    QSignalSpy sessionNotified(m_env->auth.get(), &AuthProvider::changed);
    // The save goes through; the read-back is refused.
    m_env->server.onMethod("GET", kFunction, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    CompanySettingsForm edited = form;
    edited.slogan = QStringLiteral("Changed");
    const CompanySettings::SaveResult r =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), edited.saveBody(), saveContext()));
    QCOMPARE(r.status, CompanySettings::SaveResult::Status::ReadBackFailed);
    QVERIFY(!r.stored());
    QCOMPARE(m_env->notifier.lastMessage(), QStringLiteral("Update succeeded but failed to fetch latest data"));
    QCOMPARE(m_env->notifier.lastShown().options.durationMs, 4000);
    QCOMPARE(m_env->backend->state<SampleCompanyState>().record.value("slogan").toString(), QStringLiteral("Changed"));
    // The server has the new slogan and the till still has the old one. The form's values are not
    // stored in place of the record that could not be read.
    QVERIFY(m_env->company.currentCompany().slogan != QStringLiteral("Changed"));
    QCOMPARE(sessionNotified.size(), 0);
}

// A mismatch after the read-back is a warning for the user, not a reason to drop the record, so
// the result still counts as stored.
void TestCompanySettings::serverChangingShowHeaderWarnsButStores()
{
    const CompanySettingsForm form = loadForm();
    // A server that stores "yes" when "Yes" was sent.
    m_env->server.onMethod("GET", kFunction, [this](const FakeRequest &req) {
        QJsonObject record = m_env->backend->state<SampleCompanyState>().answerFor(req);
        record.insert(QStringLiteral("show_header"), record.value("show_header").toString().toLower());
        return FakeResponse::message(record);
    });
    const CompanySettings::SaveResult r =
        QCoro::waitFor(CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext()));
    QCOMPARE(r.status, CompanySettings::SaveResult::Status::SavedWithWarning);
    QVERIFY(r.stored());
    QCOMPARE(m_env->notifier.lastMessage(),
             QStringLiteral("Update completed but may have issues!\nShow Header Sent: Yes\nShow Header Saved: yes\nCheck server logs."));
    QVERIFY(m_env->notifier.lastShown().options.isError);
    // The local record takes "yes" as the server gave it, not the "Yes" that was sent.
    QCOMPARE(m_env->company.currentCompany().showHeader, QStringLiteral("yes"));
}

// The dialog closed while it saved: the record is stored all the same, and
// its maker is told once, in the words of a write whose screen has gone.
void TestCompanySettings::closedDuringSaveStillStoresAndTellsItsMaker()
{
    CompanySettingsForm form = loadForm();
    form.slogan = QStringLiteral("Stored anyway");
    QSignalSpy sessionNotified(m_env->auth.get(), &AuthProvider::changed);
    m_env->notifier.clear();
    // isOpen returns false from the start, so the dialog counts as closed at each point where the
    // save asks.
    const CompanySettings::SaveResult r = QCoro::waitFor(
        CompanySettings::updateCompanyInfo(endpoint(), form.saveBody(), saveContext([] { return false; })));
    QVERIFY(r.stored());
    // This one line takes the place of both the server's answer and the comparison that an open
    // dialog would show.
    QCOMPARE(m_env->notifier.messages(), QStringList{QStringLiteral("Change to the company settings was recorded.")});
    QVERIFY(!m_env->notifier.lastShown().options.isError);
    // The session stays quiet here, whereas the same save with an open dialog notifies once. The
    // company holder is updated in both cases.
    QCOMPARE(sessionNotified.size(), 0);
    QCOMPARE(m_env->company.currentCompany().slogan, QStringLiteral("Stored anyway"));
}

// Fixes the exact request for the customer list. The empty last argument is the "still open"
// function, left out as in saveContext().
void TestCompanySettings::customerListRequest()
{
    const CompanySettings::CustomerList list =
        QCoro::waitFor(CompanySettings::fetchCustomers(m_env->api, &m_env->notifier, {}));
    QCOMPARE(list.status, CompanySettings::CustomerList::Status::Loaded);
    // The sample's 240 customers fit within the limit of 1000, so the one request from offset 0
    // brings them all.
    QCOMPARE(list.customers.size(), 240);
    const FakeRequest req = m_env->server.lastRequestTo(QString::fromLatin1(CompanySettings::kCustomersFunction));
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.queryValue("limit"), QStringLiteral("1000"));
    QCOMPARE(req.queryValue("offset"), QStringLiteral("0"));
    // The parameter has to be present although it is empty, so its presence and its value are
    // checked separately.
    QVERIFY(req.hasQuery("search"));
    QCOMPARE(req.queryValue("search"), QString());
    // The value comes from the environment's clock, so the comparison relies on that clock not
    // moving between the request and this line.
    QCOMPARE(req.queryValue("_"), QString::number(m_env->clock.nowMs()));
    QCOMPARE(req.header("cache-control"), QByteArray("no-cache"));
    QCOMPARE(req.header("pragma"), QByteArray("no-cache"));
    QVERIFY(m_env->backend->hasBasicAuth(req));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QVERIFY(m_env->notifier.shown().isEmpty());
}

// A 417 is treated as a quiet refusal with no customers, while other failures are told with a
// notice.
void TestCompanySettings::customerListFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice"); // "" for none
    // The body does contain a customer, which must be ignored: the status decides, not the
    // content.
    QTest::newRow("417 is an empty answer") << 417 << QByteArray(R"({"message":[{"customer_name":"Hidden"}]})") << QString();
    QTest::newRow("500") << 500 << QByteArray("{}")
                         << QStringLiteral("Error fetching customers: Exception: Failed to load customers: 500");
    // Status 200 is not enough. A single object where a list is expected is a failure and must not
    // be taken as a list of one.
    QTest::newRow("message not a list") << 200 << QByteArray(R"({"message":{"customer_name":"A"}})")
                                        << QStringLiteral("Error fetching customers: The customer list is not a list.");
}

void TestCompanySettings::customerListFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    m_env->server.onMethod("GET", QString::fromLatin1(CompanySettings::kCustomersFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const CompanySettings::CustomerList list =
        QCoro::waitFor(CompanySettings::fetchCustomers(m_env->api, &m_env->notifier, {}));
    QVERIFY(list.customers.isEmpty());
    if (notice.isEmpty()) {
        QCOMPARE(list.status, CompanySettings::CustomerList::Status::Refused);
        QVERIFY(m_env->notifier.shown().isEmpty());
    } else {
        QCOMPARE(list.status, CompanySettings::CustomerList::Status::Failed);
        QCOMPARE(m_env->notifier.messages(), QStringList{notice});
        QCOMPARE(m_env->notifier.firstShown().options.durationMs, 3000);
    }
    // Once the dialog has closed, a failure shows nothing.
    m_env->notifier.clear();
    // The same failing route is asked again, now with a function that says the dialog is closed,
    // and the notice of the failing rows must stay away.
    QCoro::waitFor(CompanySettings::fetchCustomers(m_env->api, &m_env->notifier, [] { return false; }));
    QVERIFY(m_env->notifier.shown().isEmpty());
}

// The filter ignores case, matches anywhere in the name and keeps the order of the list. "lo pe"
// runs across the space in "Okello Peter".
void TestCompanySettings::suggestions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    // The third customer has only a "name" member, and its row reads "Unknown" rather than that
    // value.
    QTest::newRow("empty shows all") << "" << QStringList{"Nakato Grace", "Okello Peter", "Unknown", "Grace Hardware"};
    QTest::newRow("any case, in list order") << "GRAC" << QStringList{"Nakato Grace", "Grace Hardware"};
    QTest::newRow("inside the name") << "lo pe" << QStringList{"Okello Peter"};
    QTest::newRow("no match") << "zzz" << QStringList();
}

void TestCompanySettings::suggestions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QList<CustomerRecord> customers;
    customers << CustomerRecord::fromJson(parse(R"({"customer_name":"Nakato Grace","mobile_no":"+256700"})"))
              << CustomerRecord::fromJson(parse(R"({"customer_name":"Okello Peter","email_id":"o@p.test"})"))
              << CustomerRecord::fromJson(parse(R"({"name":"CUST-3"})"))
              << CustomerRecord::fromJson(parse(R"({"customer_name":"Grace Hardware"})"));
    CustomerSuggestionModel model;
    model.setCustomers(customers);
    model.setFilterText(text);
    // Set after the filter, so the mark has to be right on rows that are already filtered.
    model.setCurrentCustomer(QStringLiteral("Okello Peter"));
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        names << i.data().toString();
        // Checks the mark on every visible row: true for "Okello Peter" and false for the others.
        // With "GRAC" that customer is filtered out, so no row may carry it.
        QCOMPARE(i.data(CustomerSuggestionModel::CurrentRole).toBool(), names.last() == QLatin1String("Okello Peter"));
    }
    QCOMPARE(names, shown);
}

// Supplies main() and the application object that the event loops inside waitFor depend on. The
// moc output is included below it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestCompanySettings)
#include "tst_CompanySettings.moc"
