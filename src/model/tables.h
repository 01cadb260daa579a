#pragma once

// Fixed tables of the program, built before main runs and never changed.

#include <array>
#include <vector>

constexpr int qTableSize = 296;
constexpr int frequencyGridSize = 241;

// Q of a bandwidth of 0.05 + 0.01 x i octaves, rounded to 3 decimals, descending.
extern const double qTable[qTableSize];

// Points of the EQ curve, about 1/24 octave apart, 19.7 Hz to 20 kHz.
extern const double frequencyGrid[frequencyGridSize];

// Default bytes of the two channel records, one value per byte.
extern const std::array<int, 296> defaultOutputChannel;
extern const std::array<int, 112> defaultMusicChannel;

// Writes a default table into its record, one value per byte.
template <std::size_t N, typename Record>
void fillFromTable(Record &record, const std::array<int, N> &bytes)
{
    static_assert(sizeof(Record) == N, "default table matches its record");
    auto *out = reinterpret_cast<unsigned char *>(&record);
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
}

// Channel types grouped by the speaker position they stand for in the car picture; the row index
// is the picture family of the position buttons. Type 0 stands in no row.
extern const std::array<std::vector<int>, 11> delayPositionGroups;

// Row of delayPositionGroups that holds the type, or -1 when none does.
int delayPositionFamily(int channelType);
