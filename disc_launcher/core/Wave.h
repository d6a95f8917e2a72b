#pragma once

#include <QByteArray>

namespace pimbaro {

// The playable part of a RIFF WAVE sound: PCM format and where its samples
// lie. Every chunk is checked against the bytes, so a sound that only looks
// like a WAVE at its start is refused, never read past its end.
struct WaveData
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    qsizetype dataOffset = 0;
    qsizetype dataSize = 0;
};

bool parseWave(const QByteArray& bytes, WaveData* out);

} // namespace pimbaro
