#pragma once

#include "link/linkclock.h"

// Real time from the monotonic system clock.
class SteadyLinkClock : public LinkClock {
public:
    qint64 nowUs() const override;
    void sleepUs(qint64 us) override;
    bool waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs) override;
};
