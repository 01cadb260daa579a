#include "dialogs/encrypwd_dlg.h"
#include "ui_encrypwd_dlg.h"

#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "widgets/defaultbuttons.h"
#include "widgets/qmsgbox.h"
#include "widgets/scenejobrefusal.h"
#include "widgets/theme.h"

#include <QKeySequence>
#include <QMutexLocker>
#include <QRegExp>
#include <QRegExpValidator>
#include <QShortcut>

#include <algorithm>
#include <cstring>

namespace {

constexpr int passwordLength = 6;
constexpr int messageMs = 2200;
constexpr int clearButtonWidth = 90;
constexpr int dialogButtonWidth = 80;
// Between "取消" and "确定" in the form; "清除数据" keeps it, so that a frame on one never touches
// the other.
constexpr int buttonGap = 11;
// The name field of the working scene: 13 GBK bytes and the terminating zero.
constexpr int sceneNameField = 14;

bool lockedNow()
{
    QMutexLocker locker(&commLock);
    return dataLocked != 0;
}

} // namespace

EncryPwd_Dlg::EncryPwd_Dlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_EncryPwd_Dlg),
      shownLocked(false)
{
    ui->setupUi(this);
    InitControls();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

EncryPwd_Dlg::~EncryPwd_Dlg()
{
    delete ui;
}

void EncryPwd_Dlg::InitControls()
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QLineEdit *edit = ui->QEdit_Encry;
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[A-Za-z0-9]+$")), edit));
    edit->setMaxLength(passwordLength);
    edit->setEchoMode(QLineEdit::Password);

    shownLocked = lockedNow();
    applyLockLabels();

    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, this, &EncryPwd_Dlg::on_QB_next_clicked);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
}

void EncryPwd_Dlg::applyLockLabels()
{
    QPushButton *skip = ui->QB_skip;
    const int height = skip->height();
    if (shownLocked) {
        setWindowTitle(tr("解密"));
        skip->setText(tr("清除数据"));
        skip->setFixedWidth(int(clearButtonWidth * uiScaleFactor));
    } else {
        setWindowTitle(tr("加密"));
        skip->setText(tr("取消"));
        skip->setMinimumWidth(int(dialogButtonWidth * uiScaleFactor));
        skip->setMaximumWidth(QWIDGETSIZE_MAX);
        skip->resize(int(dialogButtonWidth * uiScaleFactor), height);
    }
    // The wider "清除数据" grows to the left.
    skip->move(ui->QB_next->x() - int(buttonGap * uiScaleFactor) - skip->width(), skip->y());
}

bool EncryPwd_Dlg::followLockState()
{
    const bool locked = lockedNow();
    if (locked == shownLocked)
        return false;
    shownLocked = locked;
    applyLockLabels();
    return true;
}

void EncryPwd_Dlg::on_QB_next_clicked()
{
    // A press on a face that no longer matches the data only brings the face up to date: locking
    // data that are locked already would replace a password nobody typed here.
    if (followLockState())
        return;
    const QString text = ui->QEdit_Encry->text();
    if (text.isEmpty()) {
        showMsgBox(tr("密码不能为空！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    const QByteArray typed = text.toLatin1();
    if (typed.size() != passwordLength) {
        showMsgBox(tr("请输入6位字符~"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    if (shownLocked)
        unlockData(typed);
    else
        lockData(typed);
}

void EncryPwd_Dlg::on_QB_skip_clicked()
{
    // "取消" must never clear the data, whatever happened to the lock since it was labelled.
    if (followLockState())
        return;
    if (!shownLocked) {
        close();
        return;
    }
    // Sixteen channels of tuning go at one press, next to the button that unlocks them.
    const bool confirmed = showMsgBox(tr("是否清除所有通道的数据？"), MsgBoxKind::Warning,
                                      MsgBoxButtons::OkCancel, 0)
                           != 0;
    // A read-out may have unlocked the data while the question was open, and the main window's
    // refresh may already have turned this dialog into the lock dialog: only data that are still
    // locked when the answer comes are cleared, never the tuning the read-out brought.
    followLockState();
    if (confirmed && shownLocked)
        clearData();
}

void EncryPwd_Dlg::lockData(const QByteArray &password)
{
    {
        QMutexLocker locker(&commLock);
        setLockMarkers(true);
        std::memcpy(workingImage.outputs[0].password, password.constData(), passwordLength);
        std::memcpy(lockPassword, password.constData(), passwordLength);
        dataLocked = 1;
    }
    accept();
}

void EncryPwd_Dlg::unlockData(const QByteArray &password)
{
    bool matches;
    {
        QMutexLocker locker(&commLock);
        matches = std::equal(password.constBegin(), password.constEnd(),
                             reinterpret_cast<const char *>(lockPassword));
        if (matches) {
            // The password stays in channel 0; only the markers say the data are open.
            setLockMarkers(false);
            dataLocked = 0;
        }
    }
    if (!matches) {
        showMsgBox(tr("密码错误!"), MsgBoxKind::Error, MsgBoxButtons::OkOnly, messageMs);
        // The field holds its six characters, its limit: unselected, a new try could not be typed
        // and Return would send the refused one again.
        ui->QEdit_Encry->setFocus(Qt::OtherFocusReason);
        ui->QEdit_Encry->selectAll();
        return;
    }
    accept();
}

void EncryPwd_Dlg::clearData()
{
    // Connected, the clearing is sent as a job of its own: with another under way, the locked
    // scene stays as it is until that one has ended.
    if (SceneJobRefusal::refused())
        return;
    {
        QMutexLocker locker(&commLock);
        SceneJobs &jobs = sceneJobs();
        const bool connected = deviceConnected;
        if (connected && !jobs.mayBegin())
            return;
        for (int channel = 0; channel < outputChannelCount; ++channel) {
            fillFromTable(workingImage.outputs[channel], defaultOutputChannel);
            setDefaultCrossover(channel);
            setDefaultMix(channel);
        }
        setLockMarkers(false);
        dataLocked = 0;
        // The cleared scene is no stored preset any more, as after any edit.
        workingSystem.currentPreset = 0;
        writeFixedName(workingImage.name, sceneNameField, QString::fromLatin1(customPresetName));
        if (connected) {
            // The scene transfer takes its channels from the mirror: it must carry the cleared
            // scene, not the locked one, and the change detection must not send it again record
            // by record. Its name and number go with it.
            std::copy(std::begin(workingImage.outputs), std::end(workingImage.outputs),
                      std::begin(deviceMirror.outputs));
            jobs.begin(SceneJobs::Kind::ClearData);
            jobs.raise();
        }
    }
    accept();
}
