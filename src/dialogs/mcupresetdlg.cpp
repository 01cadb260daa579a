/*
 * Both buttons go through openInMode, which deletes any open dialog before building one in the
 * requested mode. openDialog is the only link to that dialog, so the destructor and
 * RetranslateTexts reach it there, and CloseLoadSaveDlg sets it back to null.
 */
#include "dialogs/mcupresetdlg.h"
#include "ui_mcupresetdlg.h"

#include "dialogs/mcupreset_load_save_dlg.h"

MCUPresetDlg::MCUPresetDlg(QWidget *parent)
    : QWidget(parent),
      ui(new Ui_MCUPresetDlg),
      openDialog(nullptr)
{
    ui->setupUi(this);
}

MCUPresetDlg::~MCUPresetDlg()
{
    // Nothing else deletes the parentless dialog, so it is closed and deleted here before the
    // panel goes.
    CloseLoadSaveDlg();
    delete ui;
}

void MCUPresetDlg::on_QB_Read_MCUPreset_clicked()
{
    openInMode(MCUPreset_Load_Save_Dlg::RecallMode);
}

void MCUPresetDlg::on_QB_Write_MCUPreset_clicked()
{
    openInMode(MCUPreset_Load_Save_Dlg::StoreMode);
}

void MCUPresetDlg::openInMode(int mode)
{
    CloseLoadSaveDlg();
    openDialog = new MCUPreset_Load_Save_Dlg(nullptr);
    openDialog->SetMode(mode);
    openDialog->show();
}

void MCUPresetDlg::CloseLoadSaveDlg()
{
    if (!openDialog)
        return;
    openDialog->close();
    delete openDialog;
    openDialog = nullptr;
}

void MCUPresetDlg::RetranslateTexts()
{
    ui->MCUPresetlabel->setText(tr("预置"));
    ui->QB_Read_MCUPreset->setText(tr("调用"));
    ui->QB_Write_MCUPreset->setText(tr("存储"));
    if (openDialog)
        openDialog->RetranslateTexts();
}

// The panel shows no values of the model; the open dialog reads them when it is built.
void MCUPresetDlg::refreshFromModel()
{
}

void MCUPresetDlg::retranslate()
{
    RetranslateTexts();
}
