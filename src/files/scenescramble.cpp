/*
 * XORs the buffer in place with the repeating key, after limiting the block length to 1..key
 * length.
 */
#include "files/scenescramble.h"

#include <QtGlobal>

void scrambleSceneBytes(QByteArray &bytes, int blockLength)
{
    blockLength = qBound(1, blockLength, sceneScrambleBlockLength);
    char *data = bytes.data();
    const int size = bytes.size();
    for (int i = 0; i < size; ++i)
        data[i] = char(quint8(data[i]) ^ sceneScrambleKey[std::size_t(i % blockLength)]);
}
