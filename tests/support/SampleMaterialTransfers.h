#pragma once

#include <QJsonArray>
#include <QString>

// The transfers made on the sample server, listed after its seeded ones, and
// the failure the next transfer post answers with (tests set it).
struct SampleMaterialTransfers
{
    enum class Failure {
        None,
        ServerMessages, // 200, status "error" and a `_server_messages` text
        ErrorDetail,    // 200, status "error" with `error_detail`
        Status417,      // 417 with `message.message` and `message.error_detail`
        Page503,        // 503 with a page: turned away unhandled
    };

    QJsonArray made;
    // Whether the fixed transfers of the sample day are listed before those made;
    // the demo shop replaces them with a history of its own (in `made`).
    bool fixedSeed = true;
    Failure nextFailure = Failure::None;
};
