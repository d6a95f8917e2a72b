#pragma once

#include <QByteArray>

namespace pimbaro {

// How a WAVE sound's samples are stored.
enum class SampleEncoding { UInt8, Int16, Int24, Int32, Float32, Float64 };

// The playable part of a RIFF WAVE sound: its sample layout and where its
// samples lie. Every chunk is checked against the bytes, so a sound that only
// looks like a WAVE at its start is refused, never read past its end.
struct WaveData
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    SampleEncoding encoding = SampleEncoding::Int16;
    qsizetype dataOffset = 0;
    qsizetype dataSize = 0; // whole frames only
};

// Integer PCM of 8, 16, 24 or 32 bits and floating point of 32 or 64 bits,
// plain or in the extensible format, 1 to 8 channels.
bool parseWave(const QByteArray& bytes, WaveData* out);

int bytesPerSample(SampleEncoding encoding);

// The samples of a parsed sound in another encoding, for an output that does
// not take the sound's own.
QByteArray convertSamples(const QByteArray& bytes, const WaveData& wave, SampleEncoding to);

} // namespace pimbaro
