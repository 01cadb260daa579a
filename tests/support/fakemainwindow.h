#pragma once

// A stand-in for the main window behind its seam: records what a panel or dialog asked of it, so
// a panel is built and tested without the window. Installs itself as mainWindowInstance.

#include "model/devicemodel.h"
#include "widgets/mainwindowseam.h"

#include <QString>
#include <QStringList>

class FakeMainWindow : public MainWindowSeam {
public:
    FakeMainWindow() { mainWindowInstance = this; }
    ~FakeMainWindow() override
    {
        if (mainWindowInstance == this)
            mainWindowInstance = nullptr;
    }

    void selectOutputChannel(int channel) override
    {
        currentOutputChannel = channel;
        record(QStringLiteral("selectOutputChannel %1").arg(channel));
    }
    void refreshFromModel(bool keepStrips) override
    {
        record(QStringLiteral("refreshFromModel %1").arg(keepStrips ? 1 : 0));
    }
    void refreshChannelStrip(int channel) override
    {
        record(QStringLiteral("refreshChannelStrip %1").arg(channel));
    }
    void highlightCurrentLinkGroup() override { record(QStringLiteral("highlightCurrentLinkGroup")); }
    void startLocalChangeTimer() override { record(QStringLiteral("startLocalChangeTimer")); }
    void openAdvancedDialog() override { record(QStringLiteral("openAdvancedDialog")); }
    void SLOT_USB_UnLink(bool mShowDlg) override
    {
        record(QStringLiteral("SLOT_USB_UnLink %1").arg(mShowDlg ? 1 : 0));
    }
    void showUpgradeProgress() override { record(QStringLiteral("showUpgradeProgress")); }
    void refreshMasterVolume() override { record(QStringLiteral("refreshMasterVolume")); }
    void refreshMixerAvailability() override
    {
        record(QStringLiteral("refreshMixerAvailability"));
    }

    // Every call in order, with its argument.
    QStringList calls;
    int count(const QString &call) const { return int(calls.count(call)); }

private:
    void record(const QString &call) { calls.append(call); }
};
