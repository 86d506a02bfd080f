#pragma once

// The server's own answers to a write, read whole with status 200: a no in
// each of the words its functions refuse with, and answers that say neither
// yes nor no. For the tables of every write's tests: a refusal is the
// server's, the write never booked; an answer that says neither comes in
// place of the shop's own answer once it has booked the write.

#include "FakeServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace OwnAnswers {

// What each refusal says, so that a test sees it told in the server's words.
inline const QString kRefusal = QStringLiteral("The posting period is closed");

// A no by `error`; by `status` "error", "Error", "failed"; by `success` false.
inline QStringList refusals()
{
    return {QStringLiteral("refused by its error"), QStringLiteral("refused by status error"),
            QStringLiteral("refused by status Error"), QStringLiteral("refused by status failed"),
            QStringLiteral("refused by success false")};
}

inline FakeResponse refusal(const QString &kind)
{
    QJsonObject m;
    if (kind == QLatin1String("refused by its error")) {
        m.insert(QStringLiteral("error"), kRefusal);
    } else if (kind == QLatin1String("refused by success false")) {
        m.insert(QStringLiteral("success"), false);
        m.insert(QStringLiteral("message"), kRefusal);
    } else {
        m.insert(QStringLiteral("status"), kind.section(u' ', -1));
        m.insert(QStringLiteral("message"), kRefusal);
    }
    return FakeResponse::message(m);
}

// The server's own JSON that says neither yes nor no: an empty `message`, a
// list, a text with no word of success or refusal, a number.
inline QStringList neither()
{
    return {QStringLiteral("200 empty message"), QStringLiteral("200 message a list"),
            QStringLiteral("200 message a text"), QStringLiteral("200 message a number")};
}

inline FakeResponse saysNeither(const QString &kind)
{
    if (kind == QLatin1String("200 message a list"))
        return FakeResponse::message(QJsonArray{QStringLiteral("Request received")});
    if (kind == QLatin1String("200 message a text"))
        return FakeResponse::message(QStringLiteral("Request received"));
    if (kind == QLatin1String("200 message a number"))
        return FakeResponse::message(1);
    return FakeResponse::message(QJsonObject());
}

} // namespace OwnAnswers
