#pragma once

#include "core/platform/ProfileLock.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <qcorotask.h>

class QLocalServer;
class QLocalSocket;

// How a start takes its profile: the first program locks it and listens on a
// local channel named after the profile; a second start asks that program to
// come forward and ends, touching nothing of the profile. A profile without
// its lock file (removed while its program runs) is claimed only once no
// program answers on its channel.
//
// The channel lies in the user's own runtime folder (Unix: a socket that only
// this user may open, and whose peer is checked to be this user; Windows: a
// pipe open to this user only), and the one thing it carries is the request
// to come forward: no other user's program can raise or steer the window.
class ProfileClaim : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Owner,            // this program owns the profile and goes on
        OwnerWithoutLock, // no lock can be made there: goes on as before (nothing can be written there either)
        HandedOver,       // the program that is open came forward: this start ends
        AlreadyOpen,      // the program that is open did not answer in time: this start ends
        OpenElsewhere,    // a program on another computer holds the shared folder: this start ends
    };

    // `channelFolder`: where the channel's socket lies on Unix (default: the
    // user's runtime folder).
    explicit ProfileClaim(QString profileRoot, QString channelFolder = defaultChannelFolder(),
                          QObject *parent = nullptr);
    ~ProfileClaim() override;

    // Locks the profile, or asks its owner to come forward, for at most
    // `answerWithin`; should the owner end meanwhile, the profile is taken.
    QCoro::Task<Outcome> claim(std::chrono::milliseconds answerWithin = kAnswerWithin);

    const ProfileLock &lock() const { return m_lock; }
    // The channel's name, the same for every start on this profile.
    QString channelName() const;
    bool isListening() const;

    static QString defaultChannelFolder();
    static constexpr std::chrono::milliseconds kAnswerWithin{5000};
    // What the second start sends and what the owner answers.
    static constexpr const char *kRequest = "NUVEX POS: come forward\n";
    static constexpr const char *kAnswer = "NUVEX POS: coming\n";

Q_SIGNALS:
    // Another start on this profile asked this program to come forward.
    void comeForwardAsked();

private:
    void listen();
    void onConnection();
    enum class Answer {
        NoOne,       // nobody listens on the channel
        CameForward, // the program there came forward
        Silent,      // a program listens but did not answer in time
    };
    QCoro::Task<Answer> askToComeForward(std::chrono::milliseconds within);

    ProfileLock m_lock;
    QString m_channelFolder;
    QLocalServer *m_server = nullptr;
};
