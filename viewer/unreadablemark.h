#pragma once
// The mark drawn in place of an image whose record cannot be decoded, in the view and in its
// thumbnail cell alike.

#include <QRect>
#include <QRgb>

class QPainter;

namespace unreadablemark {

constexpr QRgb Color = 0xffc80000;

// A box with both diagonals; `withWords`: the words beside it say what it means.
void draw(QPainter &canvas, const QRect &box, bool withWords);

} // namespace unreadablemark
