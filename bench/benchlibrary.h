#pragma once
// Libraries and picture folders for the benchmarks, written directly (no test framework).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <functional>

namespace benchlibrary {

// Deterministic noise; std::rand differs between C libraries.
class Lcg
{
  public:
    explicit Lcg(quint32 seed) : m_state(seed * 2654435761u + 1) {}
    int next(int bound) // 0 .. bound - 1
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % quint32(bound));
    }

  private:
    quint32 m_state;
};

int clampByte(int v);

// A figure on black, lit from the top left, with cloth and edge noise: deflate takes such
// sprites to about a fifth, as it does a game's own.
QImage gameSprite(int width, int height, quint32 seed);

// 256 colours like a game palette: system colours, then ramps of many hues and greys.
QVector<QRgb> gamePalette();

// A sprite: a shaded figure on black (the transparent colour); `seed` varies hue and shape.
QImage sprite(int width, int height, quint32 seed);

// A photo-like picture: smooth light of three colours drifting across the frame, with sensor
// grain, so that almost every pixel has a colour of its own; `seed` varies the scene.
QImage photo(int width, int height, quint32 seed);

// The compressed record of an image (16-byte header, method 8, CRC-32, raw deflate).
QByteArray compressedRecord(const QImage &image, qint16 px, qint16 py);

// Writes `folder`/bench.wil and bench.WIX with the records `record(i)` for i < count; returns
// the library's path, empty on failure. Records are produced one at a time, so a library of
// any size needs little memory.
QString writeLibrary(const QString &folder, const QVector<QRgb> &palette, int count,
                     const std::function<QByteArray(int)> &record);

} // namespace benchlibrary
