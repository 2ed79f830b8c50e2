#pragma once
// Painting a library image with its transparent colour left out.

#include <QImage>

class QPainter;

// Draws `bitmap` at (x, y) leaving pixels of exactly `transparent` (RGB565 value) undrawn.
void DrawTransparent(QPainter &painter, int x, int y, quint16 transparent, const QImage &bitmap);
