/*
 * Checks the scene scrambler: the key has no zero byte, and for lengths from empty to many blocks
 * each file byte is the text byte XORed with the key byte at its position within the block, the
 * size is kept, and a second pass restores the text.
 */
#include "files/scenescramble.h"

#include <QtTest>

class TestSceneScramble : public QObject {
    Q_OBJECT

private slots:
    void noKeyByteLeavesTextInClear();
    void blocks_data();
    void blocks();
};

void TestSceneScramble::noKeyByteLeavesTextInClear()
{
    // A zero key byte would leave the text byte at that position unchanged in the file.
    for (const std::uint8_t key : sceneScrambleKey)
        QVERIFY(key != 0);
}

void TestSceneScramble::blocks_data()
{
    QTest::addColumn<int>("length");
    const int block = sceneScrambleBlockLength;
    // The lengths sit around the block boundary, where the key index wraps back to 0.
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("one short block") << block - 1;
    QTest::newRow("exactly one block") << block;
    QTest::newRow("one byte into the second block") << block + 1;
    QTest::newRow("many blocks, short last") << 40 * block + 5;
}

// File byte i is text byte i XOR key byte (i mod block length), whatever the length, and
// scrambling again gives the text back.
void TestSceneScramble::blocks()
{
    QFETCH(int, length);
    QByteArray text(length, '\0');
    for (int i = 0; i < length; ++i)
        text[i] = char("{\"pyl\":[0,255]}"[i % 15]);

    QByteArray file = text;
    scrambleSceneBytes(file);
    QCOMPARE(file.size(), text.size());
    for (int i = 0; i < length; ++i) {
        const auto expected = quint8(quint8(text[i]) ^ sceneScrambleKey[i % sceneScrambleBlockLength]);
        QCOMPARE(quint8(file[i]), expected);
    }
    // With block + 1 bytes the last byte sits at index block, which wraps to key byte 0.
    if (length == sceneScrambleBlockLength + 1)
        QCOMPARE(quint8(file[length - 1]), quint8(quint8(text[length - 1]) ^ sceneScrambleKey[0]));

    // XOR with the same key twice cancels, so scrambling again must restore the text.
    scrambleSceneBytes(file);
    QCOMPARE(file, text);
}

QTEST_GUILESS_MAIN(TestSceneScramble)
#include "tst_scenescramble.moc"
