#pragma once

#include <QString>
#include <optional>

// The pure rules of the sign-in screen: the server address form, the domain
// match, the kinds of login identifier and the form validators.
namespace LoginRules {

// The outcome of normalising what was typed into the server address field.
struct AddressInput
{
    QString address; // normalised, when error is empty
    QString error;   // the text to show, empty when the address is usable
    bool ok() const { return error.isEmpty(); }
};

// Trims, puts "https://" in front of an address without a scheme, drops one
// trailing "/" and checks the result against the address pattern.
AddressInput normaliseServerAddress(const QString &typed);
// Scheme, host of [A-Za-z0-9_.-], optional port, optional path segments of the
// same characters; nothing else (no user part, query, fragment or trailing "/").
bool matchesAddressPattern(const QString &text);
// Whether what was typed is an "http://" address of another computer: the
// password, API key and secret would then cross the network unencrypted
// (this computer's own loopback, "localhost" or 127.x.x.x, is exempt).
bool isUnencryptedRemoteAddress(const QString &typed);
inline const QString kUnencryptedAddressWarning =
    QStringLiteral("This address is not encrypted: the password, API key and secret will cross the network as plain "
                   "text. Use https:// unless the server is on the shop's own network.");

// Whether the server's registered domain names the address entered: one
// trailing "/" and a lower-case scheme are ignored on both sides; everything
// else (letter case, port, path) must be equal.
bool verifyDomain(const QString &entered, const QString &domain);
QString domainMismatchText(const QString &domain, const QString &entered);

// The first line of an error description.
QString firstLine(const QString &text);

// Login identifier kinds.
inline const QString kEmail = QStringLiteral("email");
inline const QString kPhone = QStringLiteral("phone");
inline const QString kUsername = QStringLiteral("username");

QString detectLoginType(const QString &text);
// "EMAIL", "PHONE" or "USERNAME".
QString loginTypeBadge(const QString &type);
// One example identifier of the kind.
QString loginTypeHint(const QString &type);

// Validators of the sign-in form, run on the text as typed: the error text, or
// nothing when the value passes.
std::optional<QString> validateUsername(const QString &value);
std::optional<QString> validatePassword(const QString &value);

// The part of the day a greeting names; the sign-in card shows its picture.
enum class DayPart { Morning, Afternoon, Evening, Night };

struct Greeting
{
    QString text;
    DayPart part;
};
Greeting greetingForHour(int hour);

} // namespace LoginRules
