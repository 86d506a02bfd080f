/*
 * Sign-in rules that work on text alone: each function takes strings or an hour and returns a
 * value, and nothing is stored or sent. A typed server address is first brought into one form and
 * then matched as a whole against a pattern. A login identifier is sorted into a kind by trying
 * the phone and e-mail patterns, and the username validator builds on that sorting. The compiled
 * patterns are function-local statics, built on first use and shared by later calls.
 */
#include "core/login/LoginRules.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace LoginRules {

namespace {

// anchoredPattern: "$" would also match before a final line break.
const QRegularExpression &addressPattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(https?://[A-Za-z0-9_.\-]+(?::[0-9]+)?(?:/[A-Za-z0-9_.\-]+)*)")));
    return re;
}

const QRegularExpression &phonePattern()
{
    // The prefix is +254, 254 or 0, followed by 9 to 11 digits: "0712345678" matches as 0 plus
    // nine digits.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(R"((\+?254|0)[0-9]{9,11})")));
    return re;
}

const QRegularExpression &emailPattern()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([a-zA-Z0-9._%+\-]+@[a-zA-Z0-9.\-]+\.[a-zA-Z]{2,})")));
    return re;
}

const QRegularExpression &usernamePattern()
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]{3,20}")));
    return re;
}

QString stripForDomain(QString s)
{
    // With the slash and scheme gone, an http entry compares equal to an https domain of the same
    // host, port and path.
    if (s.endsWith(u'/'))
        s.chop(1);
    if (s.startsWith(QLatin1String("http://")))
        s.remove(0, 7);
    else if (s.startsWith(QLatin1String("https://")))
        s.remove(0, 8);
    return s;
}

} // namespace

AddressInput normaliseServerAddress(const QString &typed)
{
    AddressInput out;
    QString s = typed.trimmed();
    if (s.isEmpty()) {
        out.error = QStringLiteral("Please enter a valid Base URL");
        return out;
    }
    // The pattern demands a scheme, so it must be in place before the match: "shop:8000/" gets the
    // https prefix and then loses its slash.
    if (!s.startsWith(QLatin1String("http://")) && !s.startsWith(QLatin1String("https://")))
        s.prepend(QLatin1String("https://"));
    if (s.endsWith(u'/'))
        s.chop(1);
    // Only one slash was dropped, so an address typed with two at the end fails here: a path
    // segment needs at least one character.
    if (!matchesAddressPattern(s)) {
        out.error = QStringLiteral("Please enter a valid URL");
        return out;
    }
    out.address = s;
    return out;
}

bool matchesAddressPattern(const QString &text)
{
    return addressPattern().match(text).hasMatch();
}

bool isUnencryptedRemoteAddress(const QString &typed)
{
    const QString s = typed.trimmed();
    static const QLatin1String scheme("http://");
    if (!s.startsWith(scheme))
        return false;
    // Cuts at the first "/" and then at the first ":", so "shop:8000/api" after the scheme gives
    // "shop".
    const QString host = s.mid(scheme.size()).section(u'/', 0, 0).section(u':', 0, 0).toLower();
    if (host.isEmpty())
        return false;
    // setAddress parses numeric addresses and looks up no names, so a host name falls through to
    // the comparison below.
    if (QHostAddress address; address.setAddress(host))
        return !address.isLoopback();
    return host != QLatin1String("localhost");
}

bool verifyDomain(const QString &entered, const QString &domain)
{
    return stripForDomain(entered) == stripForDomain(domain);
}

QString domainMismatchText(const QString &domain, const QString &entered)
{
    return QStringLiteral("Domain mismatch!\nExpected: ") + (domain.isEmpty() ? QStringLiteral("Unknown") : domain)
        + QStringLiteral("\nEntered: ") + entered;
}

QString firstLine(const QString &text)
{
    const qsizetype nl = text.indexOf(u'\n');
    return nl < 0 ? text : text.left(nl);
}

QString detectLoginType(const QString &text)
{
    if (text.isEmpty())
        return kEmail;
    // Username is the fallback, and "0712345678" would fit its pattern too, so the phone test has
    // to come first.
    if (phonePattern().match(text).hasMatch())
        return kPhone;
    if (emailPattern().match(text).hasMatch())
        return kEmail;
    return kUsername;
}

QString loginTypeBadge(const QString &type)
{
    return type.toUpper();
}

QString loginTypeHint(const QString &type)
{
    if (type == kPhone)
        return QStringLiteral("+254 712 345 678");
    if (type == kUsername)
        return QStringLiteral("john_doe");
    return QStringLiteral("cashier@yourshop.com");
}

std::optional<QString> validateUsername(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("Please enter your email, username, or phone number.");
    // Phone numbers and e-mail addresses have already matched their patterns; only the fallback
    // kind still needs a check. "jo" is sorted as a username and fails the minimum of three.
    if (detectLoginType(value) == kUsername && !usernamePattern().match(value).hasMatch())
        return QStringLiteral("Username must be 3-20 characters");
    return std::nullopt;
}

std::optional<QString> validatePassword(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("Please enter your password.");
    return std::nullopt;
}

Greeting greetingForHour(int hour)
{
    if (hour >= 5 && hour <= 11)
        return {QStringLiteral("Good Morning"), DayPart::Morning};
    if (hour >= 12 && hour <= 16)
        return {QStringLiteral("Good Afternoon"), DayPart::Afternoon};
    if (hour >= 17 && hour <= 20)
        return {QStringLiteral("Good Evening"), DayPart::Evening};
    // Reached for 21 to 23 and 0 to 4, and for a number outside the day.
    return {QStringLiteral("Good Night"), DayPart::Night};
}

} // namespace LoginRules
