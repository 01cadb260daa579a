/*
 * The constructor hooks the backend in and, under commLock, resets the model and frame queues.
 * Callers then use open, create and start in that order, because start drives the worker that
 * create made. processor refers to the entry addProcessor returned. The destructor stops, closes
 * and joins the worker before unhooking the backend.
 */
#pragma once

// A connection to the simulated processor in real time, for the link's benchmarks: the device
// opened as the main window opens it, the worker started with the identification queued.

#include "link/datacommunication.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"

#include <QMutexLocker>

#include <algorithm>
#include <memory>
#include <vector>

class SimulatedLink {
public:
    static constexpr char path[] = "bench-1:1.0";
    static constexpr qint64 reportLatencyUs = 1000;

    SimulatedLink()
    {
        setHidBackend(&backend);
        processor = &backend.addProcessor(QString::fromLatin1(path));
        backend.setReportLatencyUs(QString::fromLatin1(path), reportLatencyUs);
        QMutexLocker lock(&commLock);
        resetDeviceModel();
        clearFrameQueues();
    }

    ~SimulatedLink()
    {
        if (worker) {
            worker->StopCommunication();
            tool.CloseUsbDevice();
            worker->wait();
        }
        worker.reset();
        // Unhooked last, once no worker thread is left to use it, and before the backend member is
        // destroyed after this body.
        setHidBackend(nullptr);
    }

    bool open()
    {
        currentDevicePath = QString::fromLatin1(path);
        return tool.OpenUsbDevice();
    }

    DataCommunication &create()
    {
        worker = std::make_unique<DataCommunication>();
        return *worker;
    }

    void start()
    {
        worker->StartHandshake();
        deviceConnected = true;
        worker->start();
    }

    SimulatedHidBackend backend;
    SimulatedProcessor *processor = nullptr;
    HID_UsbTool tool;
    std::unique_ptr<DataCommunication> worker;
};

inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Nearest rank on the sorted copy, rounded: ten values at p = 0.9 give 0.9 × 9 + 0.5 = 8.6, so
    // index 8.
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}
