/*
 * Paints an image with every pixel of one RGB565 colour left out.
 */
#include "library/drawtransparent.h"

#include <QPainter>

void DrawTransparent(QPainter &painter, int x, int y, quint16 transparent, const QImage &bitmap)
{
    if (bitmap.isNull())
        return;
    // Comparing on RGB565 values makes pixels match the key exactly; in the premultiplied copy, 0
    // is a fully transparent pixel.
    const QImage src = bitmap.convertToFormat(QImage::Format_RGB16);
    QImage argb = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < src.height(); ++row) {
        const auto *s = reinterpret_cast<const quint16 *>(src.constScanLine(row));
        auto *d = reinterpret_cast<QRgb *>(argb.scanLine(row));
        for (int col = 0; col < src.width(); ++col)
            if (s[col] == transparent)
                d[col] = 0;
    }
    painter.drawImage(QPoint(x, y), argb);
}
