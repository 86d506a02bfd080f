#pragma once

#include "FakeServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

// The ways a read of the server's can fail on the way back, put in place of
// the sample server's own answer to chosen functions: the server's own error
// (500 with its JSON), a gateway's 504 page, a page of the shop's network
// sent with status 200 (a hotspot's sign-in page), and the server's own
// answer cut off half way.
namespace ReadLosses {

enum class Loss { ServerError, GatewayPage, PageWith200, CutAnswer };

inline const char *name(Loss loss)
{
    switch (loss) {
    case Loss::ServerError: return "a 500";
    case Loss::GatewayPage: return "a 504 page";
    case Loss::PageWith200: return "a 200 page";
    case Loss::CutAnswer: return "a cut answer";
    }
    return "";
}

inline FakeResponse lost(Loss loss, const FakeHandler &served, const FakeRequest &req)
{
    static const QByteArray page = "<html><head><title>Gateway</title></head><body><h1>Gateway</h1></body></html>";
    switch (loss) {
    case Loss::ServerError:
        return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")},
                                              {QStringLiteral("exception"),
                                               QStringLiteral("frappe.exceptions.ValidationError: Lock wait timeout")}},
                                  500);
    case Loss::GatewayPage:
        return FakeResponse::raw(page, "text/html", 504);
    case Loss::PageWith200:
        return FakeResponse::raw(page, "text/html", 200);
    case Loss::CutAnswer: {
        FakeResponse r = served(req);
        r.body = r.body.left(std::max<qsizetype>(1, r.body.size() / 2));
        return r;
    }
    }
    return served(req);
}

// Puts `loss` in place of the answers to `functions` (GET or POST, whichever
// the sample server answers) while `*broken` is true; the sample server's own
// answers otherwise.
inline bool breakReads(FakeServer &server, const QStringList &functions, Loss loss, std::shared_ptr<bool> broken)
{
    for (const QString &function : functions) {
        QByteArray method = "GET";
        FakeHandler served = server.route(method, function);
        if (!served) {
            method = "POST";
            served = server.route(method, function);
        }
        if (!served)
            return false;
        server.onMethod(method, function, [served, broken, loss](const FakeRequest &req) {
            return *broken ? lost(loss, served, req) : served(req);
        });
    }
    return true;
}

} // namespace ReadLosses
