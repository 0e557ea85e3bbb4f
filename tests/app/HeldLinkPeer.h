#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A listener on the link socket that the test drives step by step: it takes
// a sender's connection, reads its frames and answers only when told, so the
// sender waits at a step the test knows. Every wait is bounded; nothing here
// needs an event loop.
class HeldLinkPeer {
public:
    // Listens at socketPath, making its folder as the app does (the user's
    // alone). queue: connections the kernel holds before one is taken.
    HeldLinkPeer(const QString& socketPath, int queue);
    ~HeldLinkPeer();
    HeldLinkPeer(const HeldLinkPeer&) = delete;
    HeldLinkPeer& operator=(const HeldLinkPeer&) = delete;

    bool listening() const { return listener_ >= 0; }
    // Takes the queue's room with a connection that is never taken: the next
    // sender then waits in its connect.
    bool fillQueue();
    // Takes the next sender's connection, waiting up to limitMs for it.
    bool accept(int limitMs);
    // The next frame's payload from the sender taken; none when it closed
    // or sent nothing within limitMs.
    std::optional<QByteArray> readFrame(int limitMs);
    // Writes one frame to the sender taken.
    bool send(const QByteArray& payload);

private:
    bool readExactly(char* into, qsizetype size, int limitMs);

    int listener_ = -1;
    int filler_ = -1;
    int connection_ = -1;
};
