/*
 * Checks the rules that turn a user's role, name, e-mail and pending count into what the shell
 * shows: chips, glyphs, tones, greeting, menu entries and fallback texts. The functions under test
 * are called with plain values and their results compared directly, so no window, session or clock
 * is needed. Most cases are table rows; glyphs are also compared between title bar and menu, since
 * both describe the same user.
 */
#include "core/shell/MenuEntries.h"
#include "core/shell/RolePresentation.h"

#include <QtTest>

using namespace RolePresentation;

// Test columns carry their values through Qt's meta-type system, which is why the enums are
// declared to it before a table uses them.
Q_DECLARE_METATYPE(UserRole)
Q_DECLARE_METATYPE(RoleGlyph)

class TestShellPresentation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roleOfUserType_data();
    void roleOfUserType();
    void titleBarRoles_data();
    void titleBarRoles();
    void menuRoles_data();
    void menuRoles();
    void sameGlyphsInBothPlaces();
    void greetingByHour_data();
    void greetingByHour();
    void firstNameFallbacks_data();
    void firstNameFallbacks();
    void statusDot();
    void menuEntriesPerRole_data();
    void menuEntriesPerRole();
    void mainEntriesAndBadge_data();
    void mainEntriesAndBadge();
    void derivedViewFallbacks();
    void stockLedgerLastThirtyDays();
};

void TestShellPresentation::roleOfUserType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<UserRole>("role");
    QTest::newRow("admin") << "admin" << UserRole::Admin;
    QTest::newRow("ADMIN") << "ADMIN" << UserRole::Admin;
    QTest::newRow("Manager") << "Manager" << UserRole::Manager;
    // Case is ignored but blanks are not trimmed, so "manager " is no manager. Like an empty or
    // unknown type, it falls back to TeamMember, the role that gets no system entries in the menu.
    QTest::newRow("manager with blank") << "manager " << UserRole::TeamMember;
    QTest::newRow("empty") << "" << UserRole::TeamMember;
    QTest::newRow("cashier") << "Cashier" << UserRole::TeamMember;
}

void TestShellPresentation::roleOfUserType()
{
    QFETCH(QString, type);
    QFETCH(UserRole, role);
    QCOMPARE(roleOf(type), role);
}

void TestShellPresentation::titleBarRoles_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<UserRole>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<RoleGlyph>("glyph");
    QTest::addColumn<Tone>("roleTone");
    QTest::addColumn<Tone>("avatarTone");
    QTest::addColumn<bool>("special");
    // A signed-out user is grey whatever role the stale session still names.
    QTest::newRow("signed out admin") << false << UserRole::Admin << "" << RoleGlyph::User << Tone::Neutral << Tone::Neutral << false;
    QTest::newRow("admin") << true << UserRole::Admin << "Admin" << RoleGlyph::Admin << Tone::Warning << Tone::Warning << true;
    QTest::newRow("manager") << true << UserRole::Manager << "Manager" << RoleGlyph::Manager << Tone::Info << Tone::Info << true;
    // The one row where the two tones differ: the role is Positive while the avatar keeps the
    // Warning tone that an admin also has. The empty text means a team member gets no role name in
    // the title bar.
    QTest::newRow("team member") << true << UserRole::TeamMember << "" << RoleGlyph::User << Tone::Positive << Tone::Warning << false;
}

void TestShellPresentation::titleBarRoles()
{
    QFETCH(bool, signedIn);
    QFETCH(UserRole, role);
    const TitleBarRole r = titleBarRole(signedIn, role);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH of their own.
    QTEST(r.text, "text");
    QTEST(r.glyph, "glyph");
    QTEST(r.roleTone, "roleTone");
    QTEST(r.avatarTone, "avatarTone");
    QTEST(r.special, "special");
}

void TestShellPresentation::menuRoles_data()
{
    QTest::addColumn<UserRole>("role");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<Tone>("tone");
    QTest::newRow("admin") << UserRole::Admin << "Admin" << "Administrator" << Tone::Warning;
    QTest::newRow("manager") << UserRole::Manager << "Manager" << "Manager" << Tone::Info;
    // The menu names the role where the title bar leaves it blank, with different words in header
    // and profile, and uses Accent where the title bar uses Positive.
    QTest::newRow("team member") << UserRole::TeamMember << "User" << "Team Member" << Tone::Accent;
}

void TestShellPresentation::menuRoles()
{
    QFETCH(UserRole, role);
    const MenuRole r = menuRole(role);
    QTEST(r.headerChip, "header");
    QTEST(r.profileChip, "profile");
    QTEST(r.tone, "tone");
}

void TestShellPresentation::sameGlyphsInBothPlaces()
{
    // The title bar is asked as signed in, because signed out it answers the User glyph even for
    // an admin.
    for (UserRole role : {UserRole::Admin, UserRole::Manager, UserRole::TeamMember})
        QCOMPARE(menuRole(role).glyph, titleBarRole(true, role).glyph);
    // Without these two checks, one glyph shared by all roles would pass the loop above.
    QVERIFY(menuRole(UserRole::Admin).glyph != menuRole(UserRole::Manager).glyph);
    QVERIFY(menuRole(UserRole::Manager).glyph != menuRole(UserRole::TeamMember).glyph);
}

void TestShellPresentation::greetingByHour_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("00:00") << QTime(0, 0) << "Good Morning";
    // The last second before noon still counts as morning; 12:00 and 17:00 themselves already
    // belong to the next greeting.
    QTest::newRow("11:59") << QTime(11, 59, 59) << "Good Morning";
    QTest::newRow("12:00") << QTime(12, 0) << "Good Afternoon";
    QTest::newRow("16:59") << QTime(16, 59, 59) << "Good Afternoon";
    QTest::newRow("17:00") << QTime(17, 0) << "Good Evening";
    QTest::newRow("23:59") << QTime(23, 59, 59) << "Good Evening";
}

void TestShellPresentation::greetingByHour()
{
    QFETCH(QTime, time);
    QTEST(greeting(QDateTime(QDate(2026, 1, 15), time)), "greeting");
}

void TestShellPresentation::firstNameFallbacks_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("first");
    QTest::newRow("two words") << "Jane Achieng" << "jane@shop.test" << "Jane";
    QTest::newRow("one word") << "Jane" << "" << "Jane";
    // Everything before the @ is kept, dot included: "okello.p" is not cut down to "okello".
    QTest::newRow("no name, e-mail") << "" << "okello.p@shop.test" << "okello.p";
    QTest::newRow("neither") << "" << "" << "User";
}

void TestShellPresentation::firstNameFallbacks()
{
    QFETCH(QString, fullName);
    QFETCH(QString, email);
    QTEST(firstName(fullName, email), "first");
}

void TestShellPresentation::statusDot()
{
    // The second argument matters only when the first is true; with the first false the tone is
    // Warning either way.
    QCOMPARE(statusDotTone(true, true), Tone::Positive);
    QCOMPARE(statusDotTone(true, false), Tone::Negative);
    QCOMPARE(statusDotTone(false, true), Tone::Warning);
    QCOMPARE(statusDotTone(false, false), Tone::Warning);
}

void TestShellPresentation::menuEntriesPerRole_data()
{
    QTest::addColumn<UserRole>("role");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("admin") << UserRole::Admin
                           << QStringList{"Procurement", "Inventory", "Stock Ledger", "Company Settings"};
    // A manager gets the admin's list without "Stock Ledger", in the same order.
    QTest::newRow("manager") << UserRole::Manager << QStringList{"Procurement", "Inventory", "Company Settings"};
    QTest::newRow("team member") << UserRole::TeamMember << QStringList{};
}

void TestShellPresentation::menuEntriesPerRole()
{
    QFETCH(UserRole, role);
    QFETCH(QStringList, labels);
    const QList<MenuEntry> entries = MenuEntries::systemEntries(role);
    QStringList got;
    for (const MenuEntry &e : entries)
        got << e.label;
    QCOMPARE(got, labels);
    // Exactly the final entry may carry isLast. For a team member the list is empty and the loop
    // does not run.
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(entries.at(i).isLast, i == entries.size() - 1);
}

void TestShellPresentation::mainEntriesAndBadge_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("badge");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "1";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    // 99 is the highest count written out; from 100 on the text stays "99+". Zero gives an empty
    // text, not "0".
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("250") << 250 << "99+";
}

void TestShellPresentation::mainEntriesAndBadge()
{
    QFETCH(int, pending);
    const QList<MenuEntry> main = MenuEntries::mainEntries(pending);
    // A failed QCOMPARE leaves the test, so the at() calls below cannot run past the end of a
    // shorter list.
    QCOMPARE(main.size(), 3);
    QCOMPARE(main.at(0).label, QStringLiteral("POS Dashboard"));
    QVERIFY(main.at(0).isActive);
    QCOMPARE(main.at(1).label, QStringLiteral("Sales Report"));
    QCOMPARE(main.at(2).label, QStringLiteral("Expense Management"));
    QVERIFY(main.at(2).isLast);
    QCOMPARE(main.at(0).badge, 0);
    // The pending count travels as a plain number in the second entry, and badgeText() shortens
    // it: 250 becomes "99+". The dashboard entry keeps 0 whatever the count is.
    QTEST(MenuEntries::badgeText(main.at(1).badge), "badge");
}

void TestShellPresentation::derivedViewFallbacks()
{
    // The arguments are company name, abbreviation, currency, full name and e-mail. With all of
    // them empty, each field must still get a text to show.
    const auto empty = MenuEntries::view({}, {}, {}, {}, {});
    QCOMPARE(empty.companyName, MenuEntries::placeholderCompanyName());
    QCOMPARE(empty.companyAbbr, QStringLiteral("NS"));
    QCOMPARE(empty.badgeLetter, QStringLiteral("N"));
    QCOMPARE(empty.currency, QStringLiteral("UGX"));
    QCOMPARE(empty.userName, QStringLiteral("User"));
    QCOMPARE(empty.userLine, MenuEntries::placeholderUserLine());
    QCOMPARE(empty.avatarLetter, QStringLiteral("U"));

    // An e-mail without a full name: "User" as the name, the e-mail below.
    const auto emailOnly = MenuEntries::view("Kampala Mart", "km", "KES", {}, "jane@shop.test");
    // Name and abbreviation both start with a k, the abbreviation in lower case; the badge letter
    // comes out in upper case.
    QCOMPARE(emailOnly.badgeLetter, QStringLiteral("K"));
    QCOMPARE(emailOnly.currency, QStringLiteral("KES"));
    // This differs from firstName(), which would answer "jane" for the same input by taking the
    // part before the @.
    QCOMPARE(emailOnly.userName, QStringLiteral("User"));
    QCOMPARE(emailOnly.userLine, QStringLiteral("jane@shop.test"));

    const auto nameOnly = MenuEntries::view("Kampala Mart", "KM", "UGX", "okello peter", {});
    // Without an e-mail the line below the name repeats the full name as typed, while the avatar
    // letter is raised from "o" to "O".
    QCOMPARE(nameOnly.userLine, QStringLiteral("okello peter"));
    QCOMPARE(nameOnly.avatarLetter, QStringLiteral("O"));
}

void TestShellPresentation::stockLedgerLastThirtyDays()
{
    // Thirty days back from 31 March is 1 March, at the same time of day. Going back one calendar
    // month would give 28 February instead, so this date tells the two apart.
    const auto range = MenuEntries::stockLedgerRange(QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
    QCOMPARE(range.from, QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
    QCOMPARE(range.to, QDateTime(QDate(2025, 3, 31), QTime(10, 0)));
}

QTEST_GUILESS_MAIN(TestShellPresentation)
#include "tst_ShellPresentation.moc"
