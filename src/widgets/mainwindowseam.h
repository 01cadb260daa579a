#pragma once

// What panels and dialogs ask of the main window. The main window implements it and sets
// mainWindowInstance; a panel's test puts a fake in its place, so no panel depends on the window.

class MainWindowSeam {
public:
    virtual ~MainWindowSeam() = default;

    // Makes `channel` the current output channel and shows it everywhere.
    virtual void selectOutputChannel(int channel) = 0;
    // Every panel reads the model again; keepStrips leaves the channel strips and the graph alone.
    virtual void refreshFromModel(bool keepStrips) = 0;
    virtual void refreshChannelStrip(int channel) = 0;
    // Frames the strips of the current channel's link group.
    virtual void highlightCurrentLinkGroup() = 0;
    // Holds off the processor's status answers for the next second (a local change wins).
    virtual void startLocalChangeTimer() = 0;
    virtual void openAdvancedDialog() = 0;
    // Ends the connection; mShowDlg tells the user about it.
    virtual void SLOT_USB_UnLink(bool mShowDlg) = 0;
    // Opens the firmware progress window and starts the firmware connection.
    virtual void showUpgradeProgress() = 0;
    // The master-volume panel shows the volume of the main source again.
    virtual void refreshMasterVolume() = 0;
    // The mixer rows follow a new main source: only its inputs stay editable.
    virtual void refreshMixerAvailability() = 0;
};
