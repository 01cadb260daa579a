#pragma once

// The main window's tests against the simulated processor: the processor behind the HID layer in
// gated virtual time, the model at its start, and the program's own way out.

#include "gatedlinkclock.h"

#include "link/hidbackend.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

// Installs a new clock and backend (the caller deletes them after the window) and returns the
// processor added at `path`; the model and the connection state start afresh.
inline SimulatedProcessor &startSimulatedSession(GatedLinkClock *&clock,
                                                SimulatedHidBackend *&backend, const QString &path)
{
    clock = new GatedLinkClock;
    setLinkClock(clock);
    backend = new SimulatedHidBackend;
    setHidBackend(backend);
    SimulatedProcessor &processor = backend->addProcessor(path);
    resetDeviceModel();
    currentDevicePath.clear();
    upgradeMode = 0;
    upgradeSession = 0;
    currentUpgradeCommand = 0;
    return processor;
}

// The program's own way out: the worker is stopped and joined, the device closed.
inline void runExitPath()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
