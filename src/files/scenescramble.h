#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The byte layer of scene and whole-device files. Both constants belong to the file format: files
// written with other values cannot be read, so they never change. No key byte is 0, so no byte of
// the text is written in the clear.
constexpr int sceneScrambleBlockLength = 37;

constexpr std::array<std::uint8_t, sceneScrambleBlockLength> sceneScrambleKey = {
    0x30, 0xB8, 0x88, 0xA1, 0xA0, 0xF5, 0xE1, 0x9B, 0xD7, 0x46, 0x2D, 0x9D, 0xE5,
    0xAF, 0x26, 0x4E, 0x93, 0xEB, 0x51, 0x3E, 0x80, 0xE9, 0x8F, 0x34, 0x63, 0xC1,
    0x2A, 0x09, 0x05, 0x3D, 0x5B, 0x56, 0x85, 0x0A, 0x66, 0xC2, 0x83,
};

// XORs byte i with key byte (i mod blockLength); its own inverse. blockLength is limited to the
// key's length.
void scrambleSceneBytes(QByteArray &bytes, int blockLength = sceneScrambleBlockLength);
