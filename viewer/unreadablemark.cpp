/*
 * Draws the unreadable-image mark as a one-pixel box crossed by both diagonals, with the words 8
 * pixels to its right when asked.
 */
#include "viewer/unreadablemark.h"

#include "viewer/viewertexts.h"

#include <QPainter>

void unreadablemark::draw(QPainter &canvas, const QRect &box, bool withWords)
{
    // Saved and restored so the caller's pen, brush and hints stay as they were.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(QColor::fromRgb(Color), 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(box);
    canvas.drawLine(box.topLeft(), box.bottomRight());
    canvas.drawLine(box.bottomLeft(), box.topRight());
    if (withWords)
        canvas.drawText(QRect(box.right() + 8, box.top(), 400, box.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, viewertexts::unreadableImage());
    canvas.restore();
}
