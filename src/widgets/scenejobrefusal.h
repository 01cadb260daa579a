#pragma once

// The answer to a job that would rewrite the scene while the processor cannot take it yet: its
// read-out has not ended, or another such job is under way. The user is told what is under way
// and asked to wait; the job is not started, so nothing of it is lowered or merged into another.

#include <QCoreApplication>

class SceneJobRefusal {
    Q_DECLARE_TR_FUNCTIONS(SceneJobRefusal)

public:
    // Connected and busy: tells the user and returns true. Not connected, a job is only the
    // caller's own change of the model, and nothing is refused.
    static bool refused();

private:
    static QString busyText();
};
