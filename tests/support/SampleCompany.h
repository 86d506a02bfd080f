#pragma once

#include "FakeServer.h"

#include <QJsonObject>
#include <QString>

// The sample backend's company record (company_info.get_company_info), kept as
// backend state so that a save can change it:
//   backend.state<SampleCompanyState>().record
struct SampleCompanyState
{
    static constexpr const char *kCompanyName = "Nuvex Supermarket";
    // The company's abbreviation, which ends its warehouse and cost centre names.
    static constexpr const char *kAbbr = "NS";
    static constexpr const char *kDefaultCustomer = "Walk-in Customer";

    static QJsonObject defaultRecord();

    QJsonObject record = defaultRecord();
    // An empty `domain` in the record is answered with the host and port the
    // client used (the Host header), so that the server set-up's domain check
    // passes for 127.0.0.1:<port> and localhost:<port> alike.
    QJsonObject answerFor(const FakeRequest &request) const;
};
