#pragma once

// What comes back for a sale's post in place of the server's own answer read
// whole, or of its answer that names the invoice, once the shop has booked
// it: neither a yes nor a no. For the tables
// of the sale's tests over every way a sale is posted.

#include "FakeServer.h"
#include "OwnAnswers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace UnsureSaleAnswers {

// The labels a JSON answer comes under, none of which changes how it is read.
inline QStringList labels()
{
    return {QStringLiteral("JSON"), QStringLiteral("text/html"), QStringLiteral("text/plain"),
            QStringLiteral("unlabelled"), QStringLiteral("iso-8859-1")};
}

// The shop's refusal made unreadable, under each label: a member name that
// carries a byte that is not UTF-8 ("err\xffor"), or an escape of half a
// letter ("err\ud800or"). Read as anything, it would say neither "error" nor
// a refusal, and so a yes.
inline QStringList unreadable()
{
    QStringList out;
    for (const char *fault : {"not UTF-8", "lone surrogate"})
        for (const QString &label : labels())
            out << QStringLiteral("200 %1, %2").arg(QLatin1String(fault), label);
    return out;
}

// A gateway's 502 and 504 pages as nginx writes them, answers with status
// 200 that cannot be read whole (a web page, the shop's own answer cut short,
// an empty body, and the unreadable refusals above), and the server's own
// JSON that names no invoice and says neither yes nor no (an empty `message`,
// a list, a text, a number).
inline QStringList kinds()
{
    return QStringList{QStringLiteral("502 page"), QStringLiteral("504 page"), QStringLiteral("200 page"),
                       QStringLiteral("200 cut short"), QStringLiteral("200 empty")}
        + unreadable() + OwnAnswers::neither();
}

// `booked` is the shop's own answer, already given for the sale.
inline FakeResponse answer(const QString &kind, const FakeResponse &booked)
{
    if (kind == QLatin1String("502 page") || kind == QLatin1String("504 page")) {
        const QByteArray title = kind.startsWith(QLatin1String("502")) ? "502 Bad Gateway" : "504 Gateway Time-out";
        return FakeResponse::raw("<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
                                     + "</h1></center>\r\n<hr><center>nginx/1.18.0</center>\r\n</body>\r\n</html>\r\n",
                                 "text/html", kind.left(3).toInt());
    }
    if (kind == QLatin1String("200 page"))
        return FakeResponse::raw("<!DOCTYPE html><html><body><h1>Login</h1></body></html>", "text/html");
    if (kind == QLatin1String("200 cut short"))
        return FakeResponse::raw(booked.body.left(booked.body.size() / 2), "application/json");
    if (kind == QLatin1String("200 empty"))
        return FakeResponse::raw({}, "application/json");
    if (OwnAnswers::neither().contains(kind))
        return OwnAnswers::saysNeither(kind);
    const QString label = kind.section(QStringLiteral(", "), -1);
    const QByteArray type = label == QLatin1String("JSON")         ? QByteArray("application/json")
                          : label == QLatin1String("iso-8859-1") ? QByteArray("application/json; charset=iso-8859-1")
                          : label == QLatin1String("unlabelled") ? QByteArray()
                                                                 : label.toLatin1();
    const QByteArray name = kind.contains(QLatin1String("surrogate")) ? QByteArray("err\\ud800or") : QByteArray("err\xff" "or");
    return FakeResponse::raw("{\"message\":{\"" + name + "\":\"Insufficient stock of Sugar\"}}", type);
}

// What the cashier reads of it: the gateway by its status, never its page.
inline QString reason(const QString &kind)
{
    const QString then = QStringLiteral(" The sale may have been recorded: check the sales records before retrying.");
    if (kind == QLatin1String("502 page"))
        return QStringLiteral("The server's gateway answered 502 Bad Gateway.") + then;
    if (kind == QLatin1String("504 page"))
        return QStringLiteral("The server's gateway answered 504 Gateway Time-out.") + then;
    if (OwnAnswers::neither().contains(kind))
        return QStringLiteral("The server's answer said neither yes nor no.") + then;
    return QStringLiteral("The server's answer could not be read.") + then;
}

} // namespace UnsureSaleAnswers
