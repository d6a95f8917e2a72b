#include "Wave.h"

#include <QtEndian>

namespace pimbaro {

bool parseWave(const QByteArray& bytes, WaveData* out)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 12 || bytes.mid(0, 4) != "RIFF" || bytes.mid(8, 4) != "WAVE")
        return false;
    WaveData w;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= n) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(p + at + 4);
        const qsizetype body = at + 8;
        if (size > quint32(n - body))
            return false; // a chunk that runs past the end
        if (id == "fmt ") {
            if (size < 16)
                return false;
            const quint16 format = qFromLittleEndian<quint16>(p + body);
            w.channels = qFromLittleEndian<quint16>(p + body + 2);
            w.sampleRate = int(qFromLittleEndian<quint32>(p + body + 4));
            w.bitsPerSample = qFromLittleEndian<quint16>(p + body + 14);
            if (format != 1 || w.channels < 1 || w.channels > 2 || w.sampleRate < 1000 || w.sampleRate > 192000 ||
                (w.bitsPerSample != 8 && w.bitsPerSample != 16))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return false;
            w.dataOffset = body;
            w.dataSize = size;
            *out = w;
            return size > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace pimbaro
