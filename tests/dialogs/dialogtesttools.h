#pragma once

// Small helpers of the dialog tests: where pictures go, the English translation, and a driver
// that acts inside a dialog's modal loop once it is up.

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <functional>

inline QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Types any text, Chinese included, one key press per character, as keyClicks does for ASCII.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Installs the bundle's English translation while it lives.
class EnglishTexts {
public:
    EnglishTexts()
    {
        loaded = translator.load(QStringLiteral(":/Language/QT_English.qm"));
        if (loaded)
            QApplication::installTranslator(&translator);
    }
    ~EnglishTexts() { QApplication::removeTranslator(&translator); }
    bool loaded = false;

private:
    QTranslator translator;
};

template <typename Window>
Window *shownWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<Window *>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Runs `act` on the first shown window of type Window once it is active, from the event loop of
// whatever modal loop is running then; each window is acted on once.
template <typename Window>
class WhenShown {
public:
    explicit WhenShown(std::function<void(Window *)> act) : act(std::move(act))
    {
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] { poll(); });
        watcher.start();
    }
    int times = 0;

private:
    void poll()
    {
        Window *window = shownWindow<Window>();
        if (!window || window == done.data() || busy)
            return;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return;
        busy = true;
        done = window;
        ++times;
        act(window);
        busy = false;
    }

    std::function<void(Window *)> act;
    QTimer watcher;
    QPointer<Window> done;
    bool busy = false;
};
