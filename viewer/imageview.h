#pragma once
// The view area: draws the shown image at the chosen zoom (or fitted to the view), black
// transparent, over a checkerboard and with the anchor's cross where asked, at the view's corner
// or standing on its anchor at the view's centre, with the previous frame faint behind it where
// asked, and tells which image pixel lies under a point. What is drawn and when it is decoded is
// the main window's call: its painter runs on every paint and has the picture drawn.

#include <QImage>
#include <QWidget>
#include <functional>

class TWIL;

class ImageView : public QWidget
{
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &painter)>;

    struct Options
    {
        double zoom = 1;          // 0.5, 1, 2, 4 or 8
        bool fit = false;         // shrink the image to the view instead of zooming
        bool checkerboard = false; // under the image, so that its transparent pixels show
        bool anchorCross = false; // a cross at the image's anchor
        // The anchor at the view's centre C, the image's corner at C + scale * placement, so
        // that the frames of an animation stand where the game puts them.
        bool alignToAnchor = false;
        bool onionSkin = false; // the previous frame faint behind the image
    };

    // What the view shows of an image, for the information panel.
    struct Shown
    {
        QSize size;            // its own size; empty when it cannot be read
        QPoint placement;      // the record's own, also where the image cannot be read
        bool readable = true;  // false: the view shows the mark instead of the picture
        bool headerRead = true; // false: not even the record's header could be read
    };

    // How strongly the onion skin's previous frame shows.
    static constexpr double PreviousFrameOpacity = 0.3;

    explicit ImageView(QWidget *parent = nullptr);
    void setPainter(Painter painter) { m_painter = std::move(painter); }
    void setOptions(const Options &options) { m_options = options; }

    // Sizes the view for an image of `imageSize` (its own size, empty when it cannot be read):
    // it fills `bound` unless the zoomed image needs more room. The fit option keeps `bound`.
    void sizeForImage(const QSize &imageSize, const QSize &bound);
    // The factor the image is drawn at: the zoom, or for the fit option what makes the image
    // fit the view (never above 1).
    double viewScale() const;
    // The pixel of the image under a point of the view, or (-1, -1).
    QPoint imagePixelAt(const QPoint &viewPosition) const;

    // Decodes image n of `wil` and keeps its picture (or that it cannot be read) for the paints
    // to come.
    Shown fetch(TWIL &wil, int n);
    // Draws image n of `wil`: the kept picture, else the one decoded now and then kept.
    void drawImage(QPainter &canvas, TWIL &wil, int n);
    // Decodes image n of `wil` and keeps it as the previous frame, for the onion skin; n < 0,
    // or a record that does not decode, leaves none. Fetch it before the image itself: the
    // component describes the image it decoded last.
    void fetchPrevious(TWIL &wil, int n);
    // Where the view draws the top-left corner of the shown image.
    QPoint imageOrigin() const;

    // The picture of the shown image is kept so that a repaint draws it again instead of
    // decoding it on every paint. Whoever changes the image, the library or its pixels forgets
    // it; the next paint then decodes once more and keeps the result.
    void forgetPicture();

signals:
    void mouseMovedTo(const QPoint &position);
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // `unreadable`: the record could not be decoded; the view says so instead of drawing.
    void keepPicture(const QImage &picture, const QPoint &placement, bool unreadable = false);
    // The kept picture, as the options say.
    void drawPicture(QPainter &canvas) const;
    // Where the corner of an image with `placement` goes, drawn at `scale`.
    QPoint originFor(const QPoint &placement, double scale) const;

    Painter m_painter;
    Options m_options;
    QSize m_imageSize; // the shown image's own size
    QImage m_picture;
    QPoint m_placement;
    bool m_hasPicture = false;
    bool m_unreadable = false;
    QImage m_previous; // the onion skin's frame; null for none
    QPoint m_previousPlacement;
};
