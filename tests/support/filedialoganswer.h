#pragma once

// Answers the file dialogs that the code under test opens. Like a message box, a file dialog runs
// modally inside the code, so the answer comes from within its event loop: the answerer watches
// for the modal dialog, records what it offered and chooses the next file of its list (an empty
// name cancels). A dialog that no answer is left for is cancelled, so no test hangs.
//
//     FileDialogAnswerer answerer({ dir.filePath("Bass Test") });
//     QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
//     QCOMPARE(answerer.seen.size(), 1);

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class FileDialogAnswerer {
public:
    struct Seen {
        QString caption;
        QString directory;
        QStringList nameFilters;
        bool save = false;
    };

    // `beforeChoosing` runs while each dialog is up, before its file is chosen: what the user does
    // with the dialog open (a device plugged in meanwhile). Its waits may run the event loop.
    explicit FileDialogAnswerer(QStringList answers = {}, std::function<void()> beforeChoosing = {})
        : answers(std::move(answers)), beforeChoosing(std::move(beforeChoosing))
    {
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] { poll(); });
        watcher.start();
    }

    QVector<Seen> seen;
    // Questions a file dialog asked about the chosen name (overwrite, not found); each is
    // answered with its escape button.
    QStringList questions;
    int refused = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *question = qobject_cast<QMessageBox *>(modal);
            question && qobject_cast<QFileDialog *>(question->parentWidget())) {
            questions << question->text();
            question->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog || !dialog->isVisible() || accepting)
            return;
        // Still open after its answer: it refused the name.
        if (dialog == answered.data()) {
            ++refused;
            dialog->reject();
            return;
        }
        answered = dialog;
        seen.append({ dialog->windowTitle(), dialog->directory().absolutePath(),
                      dialog->nameFilters(), dialog->acceptMode() == QFileDialog::AcceptSave });
        const QString path = answers.isEmpty() ? QString() : answers.takeFirst();
        if (beforeChoosing) {
            // Polls from within its waits find the dialog taken.
            accepting = true;
            beforeChoosing();
            accepting = false;
            // Up for a while, the dialog has given its name field the focus, and a name field the
            // user types in is not overwritten by a chosen file.
            if (QWidget *focused = dialog->focusWidget())
                focused->clearFocus();
        }
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // The dialog's own accept, as its button runs it: it checks the name as it does for the
        // user (a file to replace, a file not found) and adds the default suffix. Run from the
        // event loop, not from here: a question it asks has to find this watcher free.
        accepting = true;
        QTimer::singleShot(0, dialog, [this, dialog] {
            accepting = false;
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    bool accepting = false;

    QStringList answers;
    std::function<void()> beforeChoosing;
    QTimer watcher;
    QPointer<QFileDialog> answered;
};
