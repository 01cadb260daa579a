#pragma once

// The "文件" button of the top bar. Its menu opens and saves scene files (the working scene) and
// whole-device files (the system block, the working scene and the six user presets) on the PC.
// Opening puts the file into the model and asks the worker to send it; a whole-device save first
// has the six user presets read from the processor and writes the file once they have arrived.

#include "files/jsonpresetfile.h"
#include "widgets/editorpanel.h"

#include <QPushButton>
#include <QString>

class QAction;
class QMenu;

class PresetFileBtn : public QPushButton, public EditorPanel {
    Q_OBJECT

public:
    explicit PresetFileBtn(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    // The two whole-device entries work only while a connection runs.
    void setDeviceActionsEnabled(bool enabled);
    void retranslateMenu();
    // A whole-device save still waiting for the user presets is lost with the connection: it is
    // forgotten, so that no later read-out writes the old file, and the user is told.
    void connectionEnded();

public slots:
    void popupmenu();
    void OnOpenSiglePreset();
    void OnSaveSiglePreset();
    void OnOpenAllPreset();
    void OnSaveAllPreset();
    // The user presets have been read: the pending whole-device file is written now.
    void SaveAllPresetFile();

signals:
    // A file's name has become the working scene's name.
    void sceneNamed();

private:
    void buildMenu();
    QString askOpenFileName(const QString &caption, const char *filter);
    QString askSaveFileName(const QString &caption, const char *filter, const char *suffix);
    bool mayReplace(const QString &path);
    void rememberFolderOf(const QString &path);
    void startInExistingFolder();
    // Connected, opening a file is a job that rewrites the scene.
    void openFile(bool wholeDevice);
    // While connected, the file's name (without its suffix) becomes the working scene's name and
    // is sent to the processor.
    void adoptFileName(const QString &path, bool wholeDevice);
    // The scene takes the file's name, without its suffix. The caller holds commLock.
    void nameSceneAfter(const QString &path, bool wholeDevice);

    QString pendingDevicePath;
    const QString presetPathKey;
    QString lastPresetDir;
    QMenu *menu;
    QAction *openSceneAction;
    QAction *saveSceneAction;
    QAction *openDeviceAction;
    QAction *saveDeviceAction;
    JsonPresetFile presetFile;
};
