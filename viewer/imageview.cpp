#include "viewer/imageview.h"

#include "library/mywil.h"
#include "viewer/unreadablemark.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rounds half to even, as the view's zoom has always rounded scaled sizes.
int roundEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

void drawCheckerboard(QPainter &painter, const QRect &area)
{
    constexpr int square = 8;
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, QColor(0xff, 0xff, 0xff));
    for (int y = area.top(); y <= area.bottom(); y += square)
        for (int x = area.left(); x <= area.right(); x += square)
            if (((x - area.left()) / square + (y - area.top()) / square) % 2)
                painter.fillRect(QRect(x, y, square, square), QColor(0xcc, 0xcc, 0xcc));
    painter.restore();
}

} // namespace

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    // Where no image pixel is drawn the scroll area's background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void ImageView::sizeForImage(const QSize &imageSize, const QSize &bound)
{
    m_imageSize = imageSize;
    QSize area = bound;
    // Standing on the anchor, the frames keep one centre: a view sized for each would move it.
    if (!m_options.fit && !m_options.alignToAnchor) {
        const int sw = roundEven(imageSize.width() * m_options.zoom);
        const int sh = roundEven(imageSize.height() * m_options.zoom);
        if (sw >= area.width() || sh >= area.height())
            area = QSize(sw, sh);
    }
    resize(area.expandedTo(QSize(0, 0)));
}

double ImageView::viewScale() const
{
    if (!m_options.fit)
        return m_options.zoom;
    const int w = m_imageSize.width(), h = m_imageSize.height();
    if (w <= 0 || h <= 0)
        return 1;
    if (m_options.alignToAnchor) {
        // The image fits on the side of the anchor it reaches furthest.
        const double reachX = std::max(std::abs(m_placement.x()), std::abs(m_placement.x() + w));
        const double reachY = std::max(std::abs(m_placement.y()), std::abs(m_placement.y() + h));
        return std::min({1.0, reachX > 0 ? width() / 2 / reachX : 1.0,
                         reachY > 0 ? height() / 2 / reachY : 1.0});
    }
    return std::min({1.0, double(width()) / w, double(height()) / h});
}

QPoint ImageView::originFor(const QPoint &placement, double scale) const
{
    if (!m_options.alignToAnchor)
        return {0, 0};
    return QPoint(width() / 2 + roundEven(placement.x() * scale),
                  height() / 2 + roundEven(placement.y() * scale));
}

QPoint ImageView::imageOrigin() const { return originFor(m_placement, viewScale()); }

QPoint ImageView::imagePixelAt(const QPoint &viewPosition) const
{
    const double scale = viewScale();
    if (m_imageSize.isEmpty() || scale <= 0)
        return {-1, -1};
    const QPoint origin = imageOrigin();
    const int x = int(std::floor((viewPosition.x() - origin.x()) / scale));
    const int y = int(std::floor((viewPosition.y() - origin.y()) / scale));
    if (x < 0 || y < 0 || x >= m_imageSize.width() || y >= m_imageSize.height())
        return {-1, -1};
    return {x, y};
}

ImageView::Shown ImageView::fetch(TWIL &wil, int n)
{
    const QImage *bitmap = wil.GetBitmap(n);
    Shown shown{QSize(wil.Width, wil.Height), QPoint(wil.px, wil.py)};
    if (!bitmap) {
        forgetPicture();
    } else if (wil.lastDecodeOk()) {
        keepPicture(*bitmap, shown.placement);
    } else {
        // Nothing of the previous image is shown, and no size: the view says the image cannot
        // be read. The placement is the record's own where its header could be read.
        const RecordInfo info = wil.inspectRecord(n);
        shown.placement = QPoint(info.px, info.py);
        shown.headerRead = info.extent >= 8;
        shown.readable = false;
        shown.size = QSize(0, 0);
        keepPicture(QImage(), shown.placement, true);
    }
    return shown;
}

void ImageView::drawImage(QPainter &canvas, TWIL &wil, int n)
{
    if (!m_hasPicture) {
        const QImage *decoded = wil.GetBitmap(n);
        if (!decoded)
            return;
        // The component keeps the previous picture when a record does not decode: it is not
        // this image's, and is not shown as if it were.
        keepPicture(wil.lastDecodeOk() ? *decoded : QImage(), QPoint(wil.px, wil.py), !wil.lastDecodeOk());
    }
    drawPicture(canvas);
}

void ImageView::fetchPrevious(TWIL &wil, int n)
{
    m_previous = QImage();
    if (n < 0 || n >= wil.ImageCount())
        return;
    const QImage *bitmap = wil.GetBitmap(n);
    if (bitmap && wil.lastDecodeOk()) {
        m_previous = *bitmap;
        m_previousPlacement = QPoint(wil.px, wil.py);
    }
}

void ImageView::keepPicture(const QImage &picture, const QPoint &placement, bool unreadable)
{
    m_picture = picture;
    m_placement = placement;
    m_hasPicture = true;
    m_unreadable = unreadable;
}

void ImageView::forgetPicture()
{
    m_picture = QImage();
    m_hasPicture = false;
    m_unreadable = false;
    m_previous = QImage();
    update();
}

void ImageView::drawPicture(QPainter &canvas) const
{
    const double scale = viewScale();
    const auto drawnSize = [scale](const QSize &own) {
        return QSize(std::max(own.width() > 0 ? 1 : 0, roundEven(own.width() * scale)),
                     std::max(own.height() > 0 ? 1 : 0, roundEven(own.height() * scale)));
    };
    const auto draw = [&](const QImage &picture, const QPoint &at) {
        const QSize own = picture.size();
        const QSize drawn = drawnSize(own);
        if (drawn.isEmpty())
            return;
        if (drawn == own) {
            DrawTransparent(canvas, at.x(), at.y(), 0, picture);
            return;
        }
        // Scaled by the painter, without smoothing: nearest neighbour keeps pixels crisp,
        // and only the part of a large zoomed image that is exposed gets drawn.
        canvas.save();
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
        canvas.translate(at);
        canvas.scale(double(drawn.width()) / own.width(), double(drawn.height()) / own.height());
        DrawTransparent(canvas, 0, 0, 0, picture);
        canvas.restore();
    };

    const QPoint origin = originFor(m_placement, scale);
    const QSize drawn = drawnSize(m_picture.size());
    if (m_options.checkerboard && !drawn.isEmpty())
        drawCheckerboard(canvas, QRect(origin, drawn));
    if (m_options.onionSkin && !m_previous.isNull()) {
        canvas.save();
        canvas.setOpacity(PreviousFrameOpacity);
        draw(m_previous, originFor(m_previousPlacement, scale));
        canvas.restore();
    }
    draw(m_picture, origin);
    if (m_unreadable)
        unreadablemark::draw(canvas, QRect(0, 0, 48, 48), true);
    if (m_options.anchorCross) {
        // The anchor lies at (-px, -py) from the image's top-left corner; standing on it, the
        // image has it at the centre.
        const QPoint a =
            m_options.alignToAnchor
                ? QPoint(width() / 2, height() / 2)
                : QPointF(-m_placement.x() * scale, -m_placement.y() * scale).toPoint();
        constexpr int arm = 10;
        canvas.save();
        canvas.setPen(QPen(QColor(255, 0, 0), 1));
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.drawLine(a.x() - arm, a.y(), a.x() + arm, a.y());
        canvas.drawLine(a.x(), a.y() - arm, a.x(), a.y() + arm);
        canvas.restore();
    }
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (!m_painter)
        return;
    QPainter painter(this);
    m_painter(painter);
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMovedTo(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void ImageView::leaveEvent(QEvent *event)
{
    emit mouseLeft();
    QWidget::leaveEvent(event);
}
