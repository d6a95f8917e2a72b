/*
 * Finds the samples inside a RIFF WAVE sound held in memory and rewrites them in another encoding.
 * parseWave walks the chunks and fills a WaveData with offset, size and encoding; convertSamples
 * relies on these without checking them again, so they must come from a successful parse of the
 * same bytes. Each sample passes through a double, with full scale at 1.0, between readSample and
 * writeSample, so no pair of encodings needs code of its own.
 */
#include "Wave.h"

#include <QtEndian>

#include <algorithm>

#include <cmath>
#include <cstring>

namespace pimbaro {

namespace {
constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;
// The sub-format GUID of the extensible format after its first two bytes.
const char kGuidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

// Leaves out untouched when it returns false, as for 12-bit PCM or 16-bit floating point.
bool encodingOf(quint16 format, int bits, SampleEncoding* out)
{
    if (format == kFormatPcm) {
        switch (bits) {
        case 8:
            *out = SampleEncoding::UInt8;
            return true;
        case 16:
            *out = SampleEncoding::Int16;
            return true;
        case 24:
            *out = SampleEncoding::Int24;
            return true;
        case 32:
            *out = SampleEncoding::Int32;
            return true;
        }
    } else if (format == kFormatFloat) {
        switch (bits) {
        case 32:
            *out = SampleEncoding::Float32;
            return true;
        case 64:
            *out = SampleEncoding::Float64;
            return true;
        }
    }
    return false;
}

double readSample(const uchar* p, SampleEncoding e)
{
    switch (e) {
    case SampleEncoding::UInt8:
        // Eight-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives 127/128.
        return (int(p[0]) - 128) / 128.0;
    case SampleEncoding::Int16:
        return qFromLittleEndian<qint16>(p) / 32768.0;
    case SampleEncoding::Int24: {
        // The three bytes fill the top of a 32-bit word, so the shift back by 8 carries the sign
        // down: FF FF FF becomes FFFFFF00 and then -1.
        qint32 v = qint32(quint32(p[0]) << 8 | quint32(p[1]) << 16 | quint32(p[2]) << 24) >> 8;
        return v / 8388608.0;
    }
    case SampleEncoding::Int32:
        return qFromLittleEndian<qint32>(p) / 2147483648.0;
    case SampleEncoding::Float32: {
        const quint32 bits = qFromLittleEndian<quint32>(p);
        float f;
        std::memcpy(&f, &bits, 4);
        // NaN would slip through std::clamp in writeSample, and its cast to an integer is
        // undefined, so anything not finite becomes silence.
        return std::isfinite(f) ? f : 0.0;
    }
    case SampleEncoding::Float64: {
        const quint64 bits = qFromLittleEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, 8);
        return std::isfinite(d) ? d : 0.0;
    }
    }
    return 0;
}

template <class T> T scaled(double x, double full, double low, double high)
{
    // Clamping has to come before the cast: 1.0 as 16 bits gives 32768, one more than qint16
    // holds, and is cut to 32767.
    return T(std::clamp(std::round(x * full), low, high));
}

void writeSample(uchar* p, SampleEncoding e, double x)
{
    switch (e) {
    case SampleEncoding::UInt8:
        p[0] = uchar(scaled<int>(x, 128, -128, 127) + 128);
        break;
    case SampleEncoding::Int16:
        qToLittleEndian(scaled<qint16>(x, 32768, -32768, 32767), p);
        break;
    case SampleEncoding::Int24: {
        const qint32 v = scaled<qint32>(x, 8388608, -8388608, 8388607);
        p[0] = uchar(v), p[1] = uchar(v >> 8), p[2] = uchar(v >> 16);
        break;
    }
    case SampleEncoding::Int32:
        qToLittleEndian(scaled<qint32>(x, 2147483648.0, -2147483648.0, 2147483647.0), p);
        break;
    case SampleEncoding::Float32: {
        const float f = float(std::clamp(x, -1.0, 1.0));
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        qToLittleEndian(bits, p);
        break;
    }
    case SampleEncoding::Float64: {
        const double d = std::clamp(x, -1.0, 1.0);
        quint64 bits;
        std::memcpy(&bits, &d, 8);
        qToLittleEndian(bits, p);
        break;
    }
    }
}
} // namespace

int bytesPerSample(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::UInt8:
        return 1;
    case SampleEncoding::Int16:
        return 2;
    case SampleEncoding::Int24:
        return 3;
    case SampleEncoding::Int32:
        return 4;
    case SampleEncoding::Float32:
        return 4;
    case SampleEncoding::Float64:
        return 8;
    }
    return 1;
}

bool parseWave(const QByteArray& bytes, WaveData* out)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    // At least 12 bytes are needed for the header. The RIFF size field is not read; the array's
    // own length sets the bounds.
    if (n < 12 || bytes.mid(0, 4) != "RIFF" || bytes.mid(8, 4) != "WAVE")
        return false;
    WaveData w;
    bool haveFormat = false;
    qsizetype at = 12;
    // Eight readable bytes hold a chunk's id and size, and they keep n - body from going negative
    // below.
    while (at + 8 <= n) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(p + at + 4);
        const qsizetype body = at + 8;
        if (size > quint32(n - body))
            return false; // a chunk that runs past the end
        if (id == "fmt ") {
            if (size < 16)
                return false;
            quint16 format = qFromLittleEndian<quint16>(p + body);
            w.channels = qFromLittleEndian<quint16>(p + body + 2);
            w.sampleRate = int(qFromLittleEndian<quint32>(p + body + 4));
            w.bitsPerSample = qFromLittleEndian<quint16>(p + body + 14);
            if (format == kFormatExtensible) {
                // The sub-format GUID fills bytes 24 to 39 of the chunk: its first two are the
                // real format code, the other 14 must equal kGuidTail.
                if (size < 40 || std::memcmp(p + body + 26, kGuidTail, 14) != 0)
                    return false;
                format = qFromLittleEndian<quint16>(p + body + 24);
            }
            // At least one channel also keeps frame from being zero in the division below. A rate
            // too big for int turns negative and fails the lower bound.
            if (!encodingOf(format, w.bitsPerSample, &w.encoding) || w.channels < 1 || w.channels > 8 ||
                w.sampleRate < 1000 || w.sampleRate > 192000)
                return false;
            haveFormat = true;
        } else if (id == "data") {
            // The frame size comes from the format, so samples that precede it cannot be measured.
            if (!haveFormat)
                return false;
            const qsizetype frame = qsizetype(w.channels) * bytesPerSample(w.encoding);
            w.dataOffset = body;
            // Drops a partial frame at the end: 10 bytes of 16-bit stereo, with frames of 4, leave
            // 8.
            w.dataSize = size / frame * frame;
            *out = w;
            // With less than one frame the answer is false, although out has been filled.
            return w.dataSize > 0;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte: a chunk at 12
        // with size 5 puts the next at 26.
        at = body + size + (size & 1);
    }
    return false;
}

QByteArray convertSamples(const QByteArray& bytes, const WaveData& wave, SampleEncoding to)
{
    const int inSize = bytesPerSample(wave.encoding), outSize = bytesPerSample(to);
    // Counts single samples, not frames; they are converted in order, so the channels stay
    // interleaved as they were.
    const qsizetype count = wave.dataSize / inSize;
    QByteArray out(count * outSize, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uchar*>(bytes.constData()) + wave.dataOffset;
    auto* o = reinterpret_cast<uchar*>(out.data());
    for (qsizetype i = 0; i < count; ++i)
        writeSample(o + i * outSize, to, readSample(in + i * inSize, wave.encoding));
    return out;
}

} // namespace pimbaro
