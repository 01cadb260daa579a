// The firmware file's cutting (a function of its bytes), the firmware dialog around it (the file
// choice, the refusals, the processors found) and the progress window, against the fake main
// window and simulated processors.

#include "dialogs/firmwarefile.h"
#include "dialogs/upgradedlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "widgets/compositor.h"
#include "fakemainwindow.h"
#include "msgboxanswer.h"

#include "link/hidbackend.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0x40004 is 262148 bytes. Files of 0x40003 bytes and below are parsed by the small-file rules, as
// the parse rows show.
constexpr int large = 0x40004;     // the smallest large file

struct Tag {
    int at;
    // Exactly four bytes are copied, so every tag is four letters.
    const char *text;
};

// `size` bytes that hold no tag by chance (all below 'A'), with the tags written in.
QByteArray firmware(int size, std::initializer_list<Tag> tags)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + 5) % 0x40);
    for (const Tag &tag : tags)
        data.replace(tag.at, 4, tag.text);
    return data;
}

int checkOf(const QByteArray &image)
{
    // The check byte is 0x12 XORed with every image byte from index 4 on. For an image whose bytes
    // past index 3 are 1, 2 and 3, it is 0x12 ^ 1 ^ 2 ^ 3 = 0x12, and an image of four bytes or
    // fewer also gives 0x12.
    quint8 check = 0x12;
    for (int i = 4; i < image.size(); ++i)
        check ^= quint8(image.at(i));
    return check;
}

QString outputPath(const QString &name)
{
    // The folder is taken from TARSEL_TEST_OUTPUT or is the temporary folder, and it is made
    // before use.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Runs `act` on the first modal window of type T that opens inside the next modal loop.
template<typename T>
void whenModal(std::function<void(T *)> act)
{
    // The timer has no parent, so it outlives this call, and it deletes itself once it has acted.
    // It must be armed before the call that opens the modal window, since that call blocks in its
    // own loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        // A window may be the active modal widget before it is visible; acting at that point could
        // miss it.
        if (!window || !window->isVisible())
            return;
        // Stopping before acting keeps a loop started inside act from firing the timer again.
        poll->stop();
        poll->deleteLater();
        act(window);
    });
    poll->start(5);
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button)
{
    // The event is sent directly, so the global position is worked out here from the widget's
    // place on screen.
    const QPointF global = target->mapToGlobal(QPoint(0, 0)) + QPointF(local);
    // On release no button is held any longer, which follows Qt's rule that buttons() lists only
    // the buttons still down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(local), QPointF(local), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A FIFO with a writer that waits for a reader and then gives it a sound firmware file and its
// end: a dialog that opens the FIFO and waits on it takes that file, instead of hanging the test.
class FifoWriter {
public:
    FifoWriter(const QString &path, const QByteArray &bytes)
        : path(QFile::encodeName(path))
    {
        // A FIFO that cannot be made ends the whole run through qFatal.
        if (::mkfifo(this->path.constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        writer = std::thread([this, bytes] {
            // Opening for writing blocks until some reader opens the FIFO, which is why this runs
            // in its own thread.
            const int fd = ::open(this->path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                // The write's result is not used: the reader gets either the bytes or the end of
                // the file.
                [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
                ::close(fd);
            }
        });
    }
    ~FifoWriter()
    {
        // A reader of our own lets the writer's open return; it stays open until the writer is
        // done, so that the write never meets a FIFO without readers.
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Waits for the writer to finish before our own reader is closed.
        writer.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    // The FIFO's path in the file system's encoding, made once for both mkfifo and open.
    QByteArray path;
    // The thread that opens the writing end, writes to it and closes it.
    std::thread writer;
};

// A FIFO that holds a whole sound firmware file already: a dialog that reads it at once finds the
// file there. Once a reader has taken the bytes the writing end closes, so that a dialog that
// reads on until the end takes that file too, instead of hanging the test.
class FullFifo {
public:
    FullFifo(const QString &path, const QByteArray &bytes)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0)
            qFatal("cannot make a FIFO");
        // Both ends in one, so that neither the open nor the write waits for a reader.
        fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // All the bytes go in with one non-blocking write. A short write, such as when the bytes
        // exceed what the pipe holds, ends the run.
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("cannot fill the FIFO");
        watcher = std::thread([this] {
            // Starts at 1 so that the loop asks FIONREAD at least once.
            int left = 1;
            // Polls every millisecond how many bytes are still unread. At 0 a reader has taken
            // them all, and closing the last writing end gives that reader the end of the file.
            while (!stop.load() && left > 0) {
                if (::ioctl(fd, FIONREAD, &left) != 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(fd);
        });
    }
    ~FullFifo()
    {
        // Ends the watcher even when no reader came, so the destructor never waits forever.
        stop.store(true);
        watcher.join();
    }

private:
    // Read end and write end in one descriptor, closed by the watcher thread.
    int fd = -1;
    // Set by the destructor and read by the watcher between polls.
    std::atomic<bool> stop { false };
    std::thread watcher;
};

// Notes where the firmware arrivals stood when the dialog ended the connection.
class RecordingWindow : public FakeMainWindow {
public:
    void SLOT_USB_UnLink(bool mShowDlg) override
    {
        // Notes the session first and then lets the base class record the call, so a test sees
        // both where the session stood and that the unlink happened.
        sessionWhenUnlinked = upgradeSession;
        FakeMainWindow::SLOT_USB_UnLink(mShowDlg);
    }
    // Stays -1 until the dialog ends a connection.
    int sessionWhenUnlinked = -1;
};

} // namespace

// Lets Refusal serve as a QTest data column.
Q_DECLARE_METATYPE(FirmwareFile::Refusal)

class TestUpgradeDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void checkBytesBelongToTheirFile();

    void refusalsKeepTheConnection_data();
    void refusalsKeepTheConnection();
    void oneProcessorIsUsedAtOnce();
    void theLargestFileIsSent();
    void noProcessorFound();
    void twoProcessorsOfferedInAMenu();
    void closingBeforeAChoiceReleasesArrivals();
    void browseRemembersTheFile();
    void cancellingTheFileDialog_data();
    void cancellingTheFileDialog();

    void progressWindowTextsAndBar();
    void progressWindowRefusesToClose();
    void dragging_data();
    void dragging();
    void screenshots();

private:
    // The dialog is built after each test sets lastFirmwareFile, because it takes the file name
    // into its field when it is made.
    UpgradeDlg &openDialog();
    // Always firmware.bin in the test's own temporary folder, truncated on each write.
    QString writeFile(const QByteArray &bytes);
    QPushButton *upgradeButton() { return dialog->findChild<QPushButton *>(QStringLiteral("QButton_Upgrade")); }
    QLineEdit *fileEdit() { return dialog->findChild<QLineEdit *>(QStringLiteral("m_EHexFile")); }

    // A fresh temporary folder for each test, removed along with it.
    std::unique_ptr<QTemporaryDir> folder;
    // Installed with setHidBackend, so the dialog's device searches see the processors and foreign
    // devices a test adds to it.
    std::unique_ptr<SimulatedHidBackend> backend;
    // Stands in for the main window and notes each call the dialog makes to it.
    std::unique_ptr<RecordingWindow> window;
    std::unique_ptr<UpgradeDlg> dialog;
};

void TestUpgradeDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestUpgradeDlg::init()
{
    resetDeviceModel();
    language = 2;
    // The firmware globals are cleared, so no test sees another test's session, mode, device list
    // or remembered file.
    upgradeSession = 0;
    upgradeMode = 0;
    upgradeDevicePaths.clear();
    upgradeDeviceIndex = 0;
    lastFirmwareFile.clear();
    lastFirmwareDir.clear();
    folder = std::make_unique<QTemporaryDir>();
    backend = std::make_unique<SimulatedHidBackend>();
    setHidBackend(backend.get());
    window = std::make_unique<RecordingWindow>();
}

void TestUpgradeDlg::cleanup()
{
    // The dialog goes first, then the window. The backend is unregistered before it is deleted, so
    // nothing is left pointing at it.
    dialog.reset();
    window.reset();
    setHidBackend(nullptr);
    backend.reset();
    // A test that ended while holding a session gives it back here.
    upgradeSession = 0;
}

UpgradeDlg &TestUpgradeDlg::openDialog()
{
    dialog = std::make_unique<UpgradeDlg>();
    // Shown without a modal loop, so the test keeps control.
    dialog->show();
    return *dialog;
}

QString TestUpgradeDlg::writeFile(const QByteArray &bytes)
{
    const QString path = folder->filePath(QStringLiteral("firmware.bin"));
    QFile file(path);
    // The open result is not checked; a failed write shows up later as a refused file.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// --- The file --------------------------------------------------------------------------------

void TestUpgradeDlg::parse_data()
{
    QTest::addColumn<QByteArray>("data");
    // Refusal::None means the file is accepted.
    QTest::addColumn<FirmwareFile::Refusal>("refusal");
    QTest::addColumn<int>("mcuFrom");       // file offsets of each image, -1 when absent
    QTest::addColumn<int>("mcuTo");
    QTest::addColumn<int>("panelFrom");
    QTest::addColumn<bool>("dsp");
    // mcuStep is 1 in every row with a DSP part, or with both an MCU part and a panel part, and 0
    // otherwise.
    QTest::addColumn<int>("mcuStep");
    // Without a DSP part the total is size / 48 plus 6, or plus 9 with a panel. For example, a
    // 300-byte file with an MCU part and a panel part gives 6 + 9 = 15.
    QTest::addColumn<int>("total");

    using R = FirmwareFile::Refusal;
    // A 10-byte file is the shortest one accepted. Its MCU image is bytes 4 to 10, and its total
    // is 0 + 6 = 6.
    QTest::newRow("W MCU of 10 bytes") << firmware(10, { { 0, "WMCU" } }) << R::None << 4 << 10 << -1 << false
                                       << 0 << 10 / 48 + 6;
    QTest::newRow("D MCU, panel at 100") << firmware(300, { { 0, "DMCU" }, { 100, "DPAN" } }) << R::None << 4 << 100
                                         << 104 << false << 1 << 300 / 48 + 9;
    // A first byte other than 'W' makes this family D, so WPAN is no panel and the MCU image runs
    // from byte 4 to the end.
    QTest::newRow("W tags count for nothing in family D")
        << firmware(200, { { 0, "XMCU" }, { 20, "DMCU" }, { 100, "WPAN" } }) << R::None << 4 << 200 << -1 << false
        << 0 << 200 / 48 + 6;
    // A 'W' as the first byte makes the file family W, in which the D tags name no part.
    QTest::newRow("family W ignores D tags") << firmware(200, { { 0, "WXYZ" }, { 50, "DMCU" } }) << R::NoPart
                                             << -1 << -1 << -1 << false << 0 << 0;
    // The panel image starts after its tag, at 14, and runs to the end; the total is 80 / 48 + 9 =
    // 10.
    QTest::newRow("small panel only") << firmware(80, { { 10, "DPAN" } }) << R::None << -1 << -1 << 14 << false
                                      << 0 << 80 / 48 + 9;
    // A DSP tag alone names no part in a file below the large size.
    QTest::newRow("a DSP tag in a small file is no part") << firmware(0x40003, { { 0, "DDSP" } }) << R::NoPart
                                                          << -1 << -1 << -1 << false << 0 << 0;
    // 0x40003 is 262147 bytes. With an MCU tag this file is accepted as small, with a total of
    // 262147 / 48 + 6 = 5461 + 6 = 5467.
    QTest::newRow("the largest small file") << firmware(0x40003, { { 0, "DDSP" }, { 0x40004 - 8, "DMCU" } })
                                            << R::None << 4 << 0x40003 << -1 << false << 0 << 0x40003 / 48 + 6;
    // 262152 + 264 = 262416 bytes, so the total is (262416 - 5 - 262143) / 48 + 5957 + 9 = 5 +
    // 5966 = 5971.
    const int allSize = 0x40008 + 200 + 4 + 60;
    // In a large file the MCU image runs from 0x40008, just after the tag at 0x40004, up to the
    // panel tag. The panel image starts four bytes after that tag.
    QTest::newRow("large, all three")
        << firmware(allSize, { { 0, "WDSP" }, { 0x40004, "WMCU" }, { 0x40008 + 200, "WPAN" } }) << R::None
        << 0x40008 << 0x40008 + 200 << 0x40008 + 204 << true << 1 << (allSize - 5 - 0x3FFFF) / 48 + 5957 + 9;
    // 262248 bytes, so the total is (262248 - 5 - 262143) / 48 + 5957 + 6 = 2 + 5963 = 5965.
    QTest::newRow("large, DSP and MCU") << firmware(large + 100, { { 0, "DDSP" }, { 0x40004, "DMCU" } }) << R::None
                                        << 0x40008 << large + 100 << -1 << true << 1
                                        << (large + 100 - 5 - 0x3FFFF) / 48 + 5957 + 6;
    // Without a DSP part, a large file's total uses the small rule on size minus 5: 262243 / 48 +
    // 6 = 5463 + 6 = 5469.
    QTest::newRow("large, MCU only") << firmware(large + 100, { { 0x40004, "DMCU" } }) << R::None << 0x40008
                                     << large + 100 << -1 << false << 0 << (large + 100 - 5) / 48 + 6;
    QTest::newRow("large, panel only") << firmware(large + 100, { { 0x40004, "DPAN" } }) << R::None << -1 << -1
                                       << 0x40008 << false << 0 << (large + 100 - 5) / 48 + 9;
    // The size that would wrap the total round.
    for (const int size : { 262148, 262152, 262153, 262153 + 47, 262153 + 48 }) {
        // With a DSP part only, the total is (size - 10 - 0x3FFFF) / 48, but at least 0, plus
        // 5963. Sizes from 262148 up to 262200 give 5963, and 262201 is the first size to give
        // 5964.
        QTest::addRow("large, DSP only, %d bytes", size) << firmware(size, { { 0, "DDSP" } }) << R::None << -1 << -1
                                                         << -1 << true << 1
                                                         << qMax(0, size - 10 - 0x3FFFF) / 48 + 5957 + 6;
    }

    // Nine bytes are too short whatever they hold; ten are enough.
    QTest::newRow("9 bytes") << firmware(9, { { 0, "DMCU" } }) << R::TooShort << -1 << -1 << -1 << false << 0 << 0;
    QTest::newRow("no tag") << firmware(500, {}) << R::NoPart << -1 << -1 << -1 << false << 0 << 0;
    QTest::newRow("panel tag in the last four bytes") << firmware(100, { { 0, "DMCU" }, { 93, "DPAN" } })
                                                      << R::PartsDoNotFit << -1 << -1 << -1 << false << 0 << 0;
    // A panel tag before byte 4 of an MCU file is refused.
    QTest::newRow("panel tag before byte 4 of an MCU file") << firmware(100, { { 2, "DPAN" }, { 50, "DMCU" } })
                                                            << R::PartsDoNotFit << -1 << -1 << -1 << false << 0 << 0;
    // With the panel tag at 7, the MCU image (bytes 4 to 7) holds 3 bytes and is refused. At 8 it
    // holds 4 bytes and is accepted, with a total of 100 / 48 + 9 = 11.
    QTest::newRow("MCU of 3 bytes") << firmware(100, { { 0, "DMCU" }, { 7, "DPAN" } }) << R::PartsDoNotFit << -1
                                    << -1 << -1 << false << 0 << 0;
    QTest::newRow("MCU of 4 bytes") << firmware(100, { { 0, "DMCU" }, { 8, "DPAN" } }) << R::None << 4 << 8 << 12
                                    << false << 1 << 100 / 48 + 9;
    // A panel tag inside the DSP area is refused.
    QTest::newRow("panel tag inside the DSP area") << firmware(large + 100, { { 0, "DDSP" }, { 5000, "DPAN" } })
                                                   << R::PartsDoNotFit << -1 << -1 << -1 << false << 0 << 0;
    // The DSP part ends at 0x3FFFE: a panel tag on that byte would take the DSP part's last byte.
    QTest::newRow("panel tag on the DSP part's last byte")
        << firmware(large + 100, { { 0, "DDSP" }, { 0x3FFFE, "DPAN" } }) << R::PartsDoNotFit << -1 << -1 << -1
        << false << 0 << 0;
    // A panel tag at 0x3FFFF starts the panel image at 0x40003; the total is 2 + 5957 + 9 = 5968.
    QTest::newRow("panel tag right after the DSP part")
        << firmware(large + 100, { { 0, "DDSP" }, { 0x3FFFF, "DPAN" } }) << R::None << -1 << -1 << 0x40003 << true
        << 1 << (large + 100 - 5 - 0x3FFFF) / 48 + 5957 + 9;
    // The large MCU image from 0x40008 would end at the panel tag at 0x40009, leaving it one byte
    // long, so the file is refused.
    QTest::newRow("large MCU cut short by the panel")
        << firmware(large + 100, { { 0, "DDSP" }, { 0x40004, "DMCU" }, { 0x40009, "DPAN" } }) << R::PartsDoNotFit
        << -1 << -1 << -1 << false << 0 << 0;
}

void TestUpgradeDlg::parse()
{
    QFETCH(QByteArray, data);
    QFETCH(FirmwareFile::Refusal, refusal);
    QFETCH(int, mcuFrom);
    QFETCH(int, mcuTo);
    QFETCH(int, panelFrom);
    QFETCH(bool, dsp);
    QFETCH(int, mcuStep);
    QFETCH(int, total);

    // Parses the bytes only; nothing is read from disk or written to the transfer state here.
    const FirmwareFile file = FirmwareFile::ParseFirmwareFile(data);
    QCOMPARE(file.refusal, refusal);
    if (refusal != FirmwareFile::Refusal::None) {
        // A refused file carries no images.
        QVERIFY(file.panelImage.isEmpty() && file.dspImage.isEmpty() && file.mcuImage.isEmpty());
        return;
    }
    // Only a first byte of 'W' gives family W.
    QCOMPARE(file.family, data.at(0) == 'W' ? FirmwareFile::Family::W : FirmwareFile::Family::D);
    QCOMPARE(file.mcuImage, mcuFrom < 0 ? QByteArray() : data.mid(mcuFrom, mcuTo - mcuFrom));
    QCOMPARE(file.panelImage, panelFrom < 0 ? QByteArray() : data.mid(panelFrom));
    // The DSP image is 262139 bytes from byte 4, so its last byte is 0x3FFFE.
    QCOMPARE(file.dspImage, dsp ? data.mid(4, 262139) : QByteArray());
    // An absent part carries check byte 0, not the 0x12 an empty image would give.
    QCOMPARE(file.mcuChecksum, mcuFrom < 0 ? 0 : checkOf(file.mcuImage));
    QCOMPARE(file.panelChecksum, panelFrom < 0 ? 0 : checkOf(file.panelImage));
    QCOMPARE(file.mcuStartStep, mcuStep);
    QCOMPARE(file.totalSteps, total);
}

void TestUpgradeDlg::checkBytesBelongToTheirFile()
{
    // The check byte of an MCU image whose bytes from index 4 on are 1, 2 and 3.
    const FirmwareFile mcu = FirmwareFile::ParseFirmwareFile(QByteArray("DMCU\x20\x21\x22\x23\x01\x02\x03", 11));
    QCOMPARE(mcu.mcuChecksum, 0x12);
    QByteArray withPanel = firmware(100, { { 0, "DMCU" }, { 40, "DPAN" } });
    // A byte inside the MCU part is changed, so the check has to be worked out from this file's
    // own bytes.
    withPanel[10] = char(0x55);
    const FirmwareFile first = FirmwareFile::ParseFirmwareFile(withPanel);
    // The MCU image runs from byte 4 to the panel tag at 40, which makes 36 bytes.
    QCOMPARE(first.mcuChecksum, checkOf(withPanel.mid(4, 36)));
    {
        // applyToTransfer writes shared transfer state, so it runs under commLock.
        QMutexLocker locker(&commLock);
        first.applyToTransfer();
        QCOMPARE(mcuChecksum, first.mcuChecksum);
        QCOMPARE(mcuUpgradeStep, 1);
        QVERIFY(upgradeConnectFirst);
        // A file without an MCU part does not send the check byte of the previous one.
        FirmwareFile::ParseFirmwareFile(firmware(100, { { 10, "DPAN" } })).applyToTransfer();
        QCOMPARE(mcuChecksum, 0);
        QCOMPARE(mcuUpgradeStep, 0);
        QVERIFY(firmwareMcuImage.isEmpty());
        // The panel image runs from 14, after the tag at 10, to byte 100: 86 bytes.
        QCOMPARE(firmwarePanelImage.size(), 86);
    }
}

// --- The dialog ------------------------------------------------------------------------------

void TestUpgradeDlg::refusalsKeepTheConnection_data()
{
    QTest::addColumn<QString>("file");          // "" none typed, "missing", "below a file", "folder",
                                                // "fifo", "full fifo", a path, or bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Files that cannot be read whole, such as a folder, a device node or a FIFO, and files that
    // are too short or too long, are forgotten. Files that are read but have no part, or whose
    // parts do not fit, stay remembered.
    QTest::addColumn<bool>("forgetsTheFile");

    const QString error = QStringLiteral("更新固件错误!");
    // No file typed gives a warning rather than an error.
    QTest::newRow("no file") << QString() << QByteArray() << QStringLiteral("请选择固件文件")
                             << QStringLiteral("警告") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << QByteArray() << QStringLiteral("文件不存在！")
                             << QStringLiteral("警告") << false;
    // A path below a regular file cannot exist, so it counts as missing.
    QTest::newRow("a path below a file") << QStringLiteral("below a file") << firmware(100, { { 0, "DMCU" } })
                                         << QStringLiteral("文件不存在！") << QStringLiteral("警告") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << QByteArray() << error << QStringLiteral("错误") << true;
    QTest::newRow("a device node") << QStringLiteral("/dev/zero") << QByteArray() << error << QStringLiteral("错误")
                                   << true;
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QByteArray() << error << QStringLiteral("错误") << true;
    QTest::newRow("a FIFO holding a whole file") << QStringLiteral("full fifo") << firmware(100, { { 0, "DMCU" } })
                                                 << error << QStringLiteral("错误") << true;
    // One byte above largestFileSize is refused, even though its tags fit.
    QTest::newRow("one byte above the largest file")
        << QStringLiteral("bytes")
        << firmware(int(FirmwareFile::largestFileSize) + 1, { { 0, "DDSP" }, { 0x40004, "DMCU" } }) << error
        << QStringLiteral("错误") << true;
    QTest::newRow("9 bytes") << QStringLiteral("bytes") << firmware(9, { { 0, "DMCU" } }) << error
                             << QStringLiteral("错误") << true;
    QTest::newRow("no part") << QStringLiteral("bytes") << firmware(100, {}) << error << QStringLiteral("错误")
                             << false;
    QTest::newRow("parts do not fit") << QStringLiteral("bytes") << firmware(100, { { 0, "DMCU" }, { 97, "DPAN" } })
                                      << error << QStringLiteral("错误") << false;
}

// A file that cannot be sent is refused before the running connection is touched.
void TestUpgradeDlg::refusalsKeepTheConnection()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, forgetsTheFile);

    // One processor is present, so each refusal comes from the file alone.
    backend->addProcessor(QStringLiteral("1-1:1.0"));
    QString path;
    std::unique_ptr<FifoWriter> fifo;
    std::unique_ptr<FullFifo> fullFifo;
    if (file == QLatin1String("missing"))
        path = folder->filePath(QStringLiteral("gone.bin"));
    else if (file == QLatin1String("below a file"))
        path = writeFile(bytes) + QStringLiteral("/x");
    else if (file == QLatin1String("full fifo")) {
        path = folder->filePath(QStringLiteral("firmware.bin"));
        // The FIFO already holds a sound file, and a read to its end also finishes.
        fullFifo = std::make_unique<FullFifo>(path, bytes);
    } else if (file == QLatin1String("folder"))
        path = folder->path();
    else if (file == QLatin1String("fifo")) {
        path = folder->filePath(QStringLiteral("firmware.bin"));
        // The writer waits for a reader. If the dialog never opens the FIFO, the destructor's own
        // reader lets the writer finish.
        fifo = std::make_unique<FifoWriter>(path, firmware(100, { { 0, "DMCU" } }));
    } else if (file == QLatin1String("bytes"))
        path = writeFile(bytes);
    else
        path = file;
    // Set before the dialog is made, so its field shows the path.
    lastFirmwareFile = path;
    openDialog();
    QCOMPARE(fileEdit()->text(), path);
    // openProcess is the signal a started upgrade sends; here it must stay silent.
    QSignalSpy ready(dialog.get(), &UpgradeDlg::openProcess);

    BoxRecorder recorder;
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    // Waits until a box has been recorded, then checks that there is just one.
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, text);
    QCOMPARE(recorder.boxes[0].title, title);
    // Refusal boxes close by themselves after 2200 ms.
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    QCOMPARE(lastFirmwareFile.isEmpty(), forgetsTheFile || path.isEmpty());
    QCOMPARE(fileEdit()->text(), path);
    // The main window got no call, so the connection was left as it was.
    QVERIFY(window->calls.isEmpty());
    QCOMPARE(ready.count(), 0);
    // No firmware session was taken.
    QCOMPARE(upgradeSession.load(), 0);
    QVERIFY(dialog->isVisible());
}

void TestUpgradeDlg::oneProcessorIsUsedAtOnce()
{
    backend->addProcessor(QStringLiteral("1-1:1.0"));
    // A device with other ids is no processor and must not be listed.
    backend->addForeignDevice(QStringLiteral("1-2:1.0"), HidDeviceId { 0x046D, 0xC31C, 0x0110 });
    const QByteArray data = firmware(300, { { 0, "DMCU" }, { 100, "DPAN" } });
    lastFirmwareFile = writeFile(data);
    openDialog();
    QSignalSpy ready(dialog.get(), &UpgradeDlg::openProcess);

    BoxRecorder recorder;
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    // The upgrade starts within the click, without any waiting.
    QCOMPARE(ready.count(), 1);
    // The only call to the main window is the one that ends the connection.
    QCOMPARE(window->calls, QStringList { QStringLiteral("SLOT_USB_UnLink 0") });
    // Arrivals are held off from before the connection is ended.
    QCOMPARE(window->sessionWhenUnlinked, 1);
    QCOMPARE(upgradeSession.load(), 1);
    QCOMPARE(upgradeDevicePaths, QStringList { QStringLiteral("1-1:1.0") });
    QCOMPARE(upgradeDeviceIndex, 0);
    // With one processor, no menu is put on the button.
    QVERIFY(upgradeButton()->menu() == nullptr);
    {
        QMutexLocker locker(&commLock);
        // The transfer state holds the file's MCU image (bytes 4 to 100) and its panel image (from
        // 104), and the total is 300 / 48 + 9 = 15.
        QCOMPARE(firmwareMcuImage, data.mid(4, 96));
        QCOMPARE(firmwarePanelImage, data.mid(104));
        QCOMPARE(upgradeTotalSteps, 300 / 48 + 9);
        QCOMPARE(mcuUpgradeStep, 1);
        QVERIFY(upgradeConnectFirst);
    }
    // The firmware connection that follows takes over the session; closing does not give it up.
    dialog->close();
    QCOMPARE(upgradeSession.load(), 1);
    QVERIFY(recorder.boxes.isEmpty());
}

void TestUpgradeDlg::theLargestFileIsSent()
{
    backend->addProcessor(QStringLiteral("1-1:1.0"));
    // The panel tag at 0x60000 ends the MCU image, which starts at 0x40008.
    const int panelTag = 0x60000;
    // A file of exactly largestFileSize bytes is accepted, while one byte more is refused.
    const QByteArray data = firmware(int(FirmwareFile::largestFileSize),
                                     { { 0, "WDSP" }, { 0x40004, "WMCU" }, { panelTag, "WPAN" } });
    lastFirmwareFile = writeFile(data);
    openDialog();
    QSignalSpy ready(dialog.get(), &UpgradeDlg::openProcess);
    BoxRecorder recorder;
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    QCOMPARE(ready.count(), 1);
    QVERIFY(recorder.boxes.isEmpty());
    // Held to the end of the test, over all three comparisons.
    QMutexLocker locker(&commLock);
    QCOMPARE(firmwareDspImage, data.mid(4, 262139));
    QCOMPARE(firmwareMcuImage, data.mid(0x40008, panelTag - 0x40008));
    QCOMPARE(firmwarePanelImage, data.mid(panelTag + 4));
}

void TestUpgradeDlg::noProcessorFound()
{
    // No processor is added to the backend.
    lastFirmwareFile = writeFile(firmware(100, { { 0, "DMCU" } }));
    openDialog();
    QSignalSpy ready(dialog.get(), &UpgradeDlg::openProcess);
    BoxRecorder recorder;
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("没有连接可以打开！"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    // The connection is still ended once, although no processor is found.
    QCOMPARE(window->count(QStringLiteral("SLOT_USB_UnLink 0")), 1);
    // The session is given back when no processor is found.
    QCOMPARE(upgradeSession.load(), 0);
    QCOMPARE(ready.count(), 0);
}

void TestUpgradeDlg::twoProcessorsOfferedInAMenu()
{
    backend->addProcessor(QStringLiteral("1-1:1.0"));
    backend->addProcessor(QStringLiteral("1-4:1.0"));
    lastFirmwareFile = writeFile(firmware(100, { { 0, "DMCU" } }));
    openDialog();
    QSignalSpy ready(dialog.get(), &UpgradeDlg::openProcess);

    // The first press only puts the processors on the button.
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    QCOMPARE(ready.count(), 0);
    QMenu *menu = upgradeButton()->menu();
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << action->text();
    // Entries are numbered in the order in which the processors were found.
    QCOMPARE(entries, (QStringList { QStringLiteral("USB1"), QStringLiteral("USB2") }));
    QCOMPARE(upgradeDevicePaths, (QStringList { QStringLiteral("1-1:1.0"), QStringLiteral("1-4:1.0") }));
    // The session is held from the first press on, while the user chooses.
    QCOMPARE(upgradeSession.load(), 1);

    // The next press opens the menu; the second entry is chosen.
    QTimer::singleShot(0, [] {
        // Runs inside the loop in which the menu is shown; QTRY waits until the popup is up.
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QMenu *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The first Down highlights the first entry and the second Down the next one; Return
        // chooses it.
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(upgradeDeviceIndex, 1);
    // The connection was ended once in total, across both presses.
    QCOMPARE(window->count(QStringLiteral("SLOT_USB_UnLink 0")), 1);
    QCOMPARE(upgradeSession.load(), 1);
}

void TestUpgradeDlg::closingBeforeAChoiceReleasesArrivals()
{
    backend->addProcessor(QStringLiteral("1-1:1.0"));
    backend->addProcessor(QStringLiteral("1-4:1.0"));
    lastFirmwareFile = writeFile(firmware(100, { { 0, "DMCU" } }));
    openDialog();
    QTest::mouseClick(upgradeButton(), Qt::LeftButton);
    QCOMPARE(upgradeSession.load(), 1);
    // Cancel hides the dialog and gives back the session the first press took.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QButton_Cancle")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(upgradeSession.load(), 0);
}

void TestUpgradeDlg::browseRemembersTheFile()
{
    const QString path = writeFile(firmware(100, { { 0, "DMCU" } }));
    // The remembered folder does not exist, so the file dialog starts at the root instead.
    lastFirmwareDir = folder->filePath(QStringLiteral("not-there"));
    openDialog();
    QString startFolder;
    // Armed before the click, which blocks in the file dialog's own loop.
    whenModal<QFileDialog>([&](QFileDialog *files) {
        startFolder = files->directory().absolutePath();
        files->selectFile(path);
        // Called through the meta-object system, as the file dialog's own OK button would call it.
        QMetaObject::invokeMethod(files, "accept");
    });
    BoxRecorder recorder;
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("m_bBrowse")), Qt::LeftButton);
    QCOMPARE(startFolder, QStringLiteral("/"));
    QCOMPARE(fileEdit()->text(), path);
    QCOMPARE(lastFirmwareFile, path);
    // The folder remembered is the chosen file's folder.
    QCOMPARE(lastFirmwareDir, folder->path());
    // Reads the same settings store the dialog writes, under the organization and application
    // names it uses.
    const QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppPcFile));
    QCOMPARE(settings.value(QStringLiteral("Hex_Name")).toString(), path);
    QCOMPARE(settings.value(QStringLiteral("Hex_Path")).toString(), folder->path());
    QVERIFY(recorder.boxes.isEmpty());
}

void TestUpgradeDlg::cancellingTheFileDialog_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("a file remembered") << true;
    QTest::newRow("none remembered") << false;
}

void TestUpgradeDlg::cancellingTheFileDialog()
{
    QFETCH(bool, remembered);
    if (remembered)
        lastFirmwareFile = writeFile(firmware(100, { { 0, "DMCU" } }));
    lastFirmwareDir = folder->path();
    openDialog();
    whenModal<QFileDialog>([](QFileDialog *files) { files->reject(); });
    BoxRecorder recorder;
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("m_bBrowse")), Qt::LeftButton);
    if (remembered) {
        // Delivers any box posted during the click before checking that none came.
        QCoreApplication::sendPostedEvents();
        QVERIFY(recorder.boxes.isEmpty());
    } else {
        // With no file remembered, the cancel asks for one.
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text, QStringLiteral("请选择固件文件"));
    }
    // The field still shows whatever file was remembered, including an empty one.
    QCOMPARE(fileEdit()->text(), lastFirmwareFile);
}

// --- The progress window ---------------------------------------------------------------------

void TestUpgradeDlg::progressWindowTextsAndBar()
{
    {
        QMutexLocker locker(&commLock);
        // With seven steps the percentages are easy to trace: 1 of 7 is 14.29% and 3 of 7 is
        // 42.86%.
        upgradeTotalSteps = 7;
    }
    UpgradeProcessDlg progress;
    progress.show();
    QVERIFY(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(progress.testAttribute(Qt::WA_TranslucentBackground));
    {
        // Without a compositor the window is opaque, and its sheet's background fills it.
        forceTranslucentWindows(0);
        UpgradeProcessDlg opaque;
        // The attribute is decided when the window is made, so the forced setting is put back
        // right after construction.
        forceTranslucentWindows(-1);
        QVERIFY(!opaque.testAttribute(Qt::WA_TranslucentBackground));
        opaque.show();
        const QImage picture = opaque.grab().toImage();
        // A pixel in the top row, at mid width, is fully opaque.
        QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, 5)), 255);
    }
    QCOMPARE(progress.windowTitle(), QStringLiteral("固件升级中，请勿关闭"));
    auto *bar = progress.findChild<QProgressBar *>(QStringLiteral("QUpgrade_Bar"));
    auto *text = progress.findChild<QLabel *>(QStringLiteral("Qlabel_Upgrade_Text"));
    QCOMPARE(text->text(), QStringLiteral("固件升级中，请勿关闭！"));
    // The bar keeps 0 as its maximum until step 3.
    QCOMPARE(bar->maximum(), 0);

    const QString prefix = QStringLiteral("固件升级中，当前进度：");
    progress.setHexPersent(1);
    QCOMPARE(text->text(), prefix + QStringLiteral("14.29%"));
    QCOMPARE(bar->maximum(), 0);
    progress.setHexPersent(2);
    QCOMPARE(bar->maximum(), 0);
    progress.setHexPersent(3);
    // From step 3 on, the bar gets the real maximum and value.
    QCOMPARE(bar->maximum(), 7);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(text->text(), prefix + QStringLiteral("42.86%"));
    // A process text replaces the percentage after the same prefix.
    progress.setHexProcess(QStringLiteral("擦除中..."));
    QCOMPARE(text->text(), prefix + QStringLiteral("擦除中..."));
    progress.setHexPersent(6);
    QVERIFY(progress.isVisible());
    // The last step shows 100.00% and hides the window.
    progress.setHexPersent(7);
    QCOMPARE(text->text(), prefix + QStringLiteral("100.00%"));
    QVERIFY(!progress.isVisible());
}

void TestUpgradeDlg::progressWindowRefusesToClose()
{
    {
        QMutexLocker locker(&commLock);
        upgradeTotalSteps = 7;
    }
    UpgradeProcessDlg progress;
    progress.show();
    auto *close = progress.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"));
    // The close button is hidden, but a click from code still reaches it.
    QVERIFY(close->isHidden());
    // A running session is what makes the window refuse to close.
    upgradeSession = 1;
    {
        BoxRecorder recorder;
        close->click();
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新中，禁止关闭进度窗口···"));
        QCOMPARE(recorder.boxes[0].title, QStringLiteral("警告"));
        // This warning closes after 2000 ms.
        QCOMPARE(recorder.boxes[0].autoCloseMs, 2000);
        QVERIFY(progress.isVisible());
        // Nor does the window system close it.
        progress.windowHandle()->close();
        QTRY_COMPARE(recorder.boxes.size(), 2);
        QVERIFY(progress.isVisible());
    }
    // With no session, the same click closes the window.
    upgradeSession = 0;
    close->click();
    QVERIFY(!progress.isVisible());
}

void TestUpgradeDlg::dragging_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("moves");
    // Dragging works only on the band above y 25 for the firmware dialog, and above y 150 for the
    // progress window.
    QTest::newRow("firmware dialog, top band") << QStringLiteral("upgrade") << 24 << true;
    QTest::newRow("firmware dialog, below it") << QStringLiteral("upgrade") << 25 << false;
    QTest::newRow("progress window, above the text") << QStringLiteral("progress") << 149 << true;
    QTest::newRow("progress window, the text") << QStringLiteral("progress") << 150 << false;
}

void TestUpgradeDlg::dragging()
{
    QFETCH(QString, window);
    QFETCH(int, y);
    QFETCH(bool, moves);
    {
        QMutexLocker locker(&commLock);
        // The progress window reads the total steps, so the total is set even for a drag.
        upgradeTotalSteps = 7;
    }
    std::unique_ptr<QDialog> shown;
    if (window == QLatin1String("upgrade"))
        shown = std::make_unique<UpgradeDlg>();
    else
        shown = std::make_unique<UpgradeProcessDlg>();
    shown->move(100, 100);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QPoint before = shown->pos();
    // Presses at (60, y) and moves by (30, 20); a window that can be dragged from that point moves
    // by exactly that much.
    sendMouse(shown.get(), QEvent::MouseButtonPress, QPoint(60, y), Qt::LeftButton);
    sendMouse(shown.get(), QEvent::MouseMove, QPoint(90, y + 20), Qt::LeftButton);
    sendMouse(shown.get(), QEvent::MouseButtonRelease, QPoint(90, y + 20), Qt::LeftButton);
    QCOMPARE(shown->pos(), moves ? before + QPoint(30, 20) : before);
}

void TestUpgradeDlg::screenshots()
{
    {
        QMutexLocker locker(&commLock);
        upgradeTotalSteps = 600;
    }
    // A file is remembered, so the picture shows a path in the field.
    lastFirmwareFile = QStringLiteral("/home/user/firmware/VZDSP16-A01.bin");
    QTranslator english;
    for (const bool inEnglish : { false, true }) {
        // The second pass installs the English translation before the windows are built, so they
        // take English texts when they are made.
        if (inEnglish) {
            QVERIFY(english.load(QStringLiteral(":/Language/QT_English.qm")));
            QApplication::installTranslator(&english);
        }
        const QString suffix = inEnglish ? QStringLiteral("en") : QStringLiteral("zh");
        UpgradeDlg upgrade;
        upgrade.show();
        QVERIFY(QTest::qWaitForWindowExposed(&upgrade));
        // The firmware dialog's size is fixed, and so is the progress window's.
        QCOMPARE(upgrade.size(), QSize(348, 204));
        QVERIFY(upgrade.grab().save(outputPath(QStringLiteral("upgradedlg-%1.png").arg(suffix))));

        UpgradeProcessDlg progress;
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        // Steps 1 to 250 of 600 leave the text at 41.67%.
        for (int n = 1; n <= 250; ++n)
            progress.setHexPersent(n);
        QCOMPARE(progress.size(), QSize(340, 200));
        QVERIFY(progress.grab().save(outputPath(QStringLiteral("upgradeprocessdlg-%1.png").arg(suffix))));
    }
    // The translator is removed before it goes out of scope at the end of the function.
    QApplication::removeTranslator(&english);
}

QTEST_MAIN(TestUpgradeDlg)
#include "tst_upgradedlg.moc"
