#pragma once

// A connection of the communication worker to a simulated processor, as the main window makes
// it: the device opened through HID_UsbTool, deviceConnected set, the worker started. Time is
// virtual unless the test asks for the steady clock, so five-second limits cost nothing.

#include "gatedlinkclock.h"
#include "linkidle.h"

#include "link/datacommunication.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"

#include <QMutexLocker>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class SimulatedConnection {
public:
    enum class Time { Virtual, Steady };

    static constexpr char path[] = "sim-1:1.0";

    explicit SimulatedConnection(Time time = Time::Virtual)
    {
        if (time == Time::Virtual)
            setLinkClock(&manualClock);
        setHidBackend(&backend);
        processor = &backend.addProcessor(QString::fromLatin1(path));
        QMutexLocker lock(&commLock);
        resetDeviceModel();
        deviceIdText.clear();
        clearFrameQueues();
    }

    ~SimulatedConnection()
    {
        end();
        setHidBackend(nullptr);
        setLinkClock(nullptr);
    }

    bool open()
    {
        currentDevicePath = QString::fromLatin1(path);
        return tool.OpenUsbDevice();
    }

    // The worker, not yet started, with a spy on USB_Closed. Spies and direct connections made
    // before start see every signal of the thread.
    DataCommunication &create()
    {
        worker = std::make_unique<DataCommunication>();
        closed = std::make_unique<QSignalSpy>(worker.get(), &DataCommunication::USB_Closed);
        return *worker;
    }

    // Starts the worker (creating it when needed); `handshake` queues the identification before
    // the thread starts, so that it is the connection's first transaction.
    DataCommunication &start(bool handshake = true)
    {
        if (!worker)
            create();
        if (handshake)
            worker->StartHandshake();
        deviceConnected = true;
        worker->start();
        return *worker;
    }

    // Opens, starts and waits for the read-out to end.
    bool connectAndReadOut()
    {
        if (!open())
            return false;
        QSignalSpy done(&create(), &DataCommunication::reDataOver);
        start();
        return QTest::qWaitFor([&] { return done.count() > 0; }, 10000);
    }

    // The main window's disconnect: stop, close, let the thread end.
    void end()
    {
        if (worker)
            worker->StopCommunication();
        tool.CloseUsbDevice();
        if (worker)
            worker->wait();
        closed.reset();
        worker.reset();
    }

    // Runs the connection to the point where the worker has found nothing more to send.
    bool runUntilIdle(int timeoutMs = 10000) { return runLinkUntilIdle(manualClock, *processor, timeoutMs); }

    // Virtual time now, in milliseconds; in the worker thread too.
    qint64 nowMs() const { return linkClock().nowMs(); }

    int queuedFrames() const
    {
        QMutexLocker lock(&commLock);
        return frameQueue.size();
    }

    GatedLinkClock manualClock;
    SimulatedHidBackend backend;
    SimulatedProcessor *processor = nullptr;
    HID_UsbTool tool;
    std::unique_ptr<DataCommunication> worker;
    std::unique_ptr<QSignalSpy> closed;
};
