#include "library/recordencoder.h"

#include "library/wilformat.h"

#include <QPainter>
#include <QtEndian>

using wilformat::PlainHeader;

namespace recordencoder {

bool fitsRecord16(const QImage &graphic)
{
    return wilformat::roundedWidth(graphic.width()) <= 0xFFFF && graphic.height() <= 0xFFFF;
}

QByteArray record16(const QImage &graphic, qint16 px, qint16 py)
{
    const qint64 w4 = wilformat::roundedWidth(graphic.width());
    const int h = graphic.height();
    QImage work(int(w4), h, QImage::Format_RGB16);
    if (work.isNull())
        return {};
    work.fill(0);
    {
        QPainter p(&work);
        p.drawImage(0, 0, graphic);
    }
    const PlainHeader header{quint16(w4), quint16(h), px, py};
    const qint64 rowBytes = w4 * 2;
    QByteArray out(header.recordSize(2), Qt::Uninitialized);
    char *d = out.data();
    header.write(d);
    for (int row = 0; row < h; ++row) {
        const auto *src = reinterpret_cast<const quint16 *>(work.constScanLine(h - 1 - row));
        char *dst = d + header.size() + row * rowBytes;
        for (qint64 i = 0; i < w4; ++i)
            qToLittleEndian<quint16>(src[i], dst + 2 * i);
    }
    return out;
}

} // namespace recordencoder

QByteArray emptyRecordBytes()
{
    return wilformat::EmptyRecord::bytes();
}
