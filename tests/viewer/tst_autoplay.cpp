// Autoplay at its rate, over its range, looping and stopping, with the timer's timeouts
// delivered by hand; and frames standing on their anchor and the onion skin, read as pixels.
#include "viewerharness.h"

#include "autoplay.h"
#include "playbackbar.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>

using namespace wilfixture;

namespace {

// Delivers up to `count` timeouts of the player's timer, one at a time while it runs.
void tick(TFormMain &w, int count = 1)
{
    QTimer &timer = w.autoPlay().timer();
    for (int i = 0; i < count && timer.isActive(); ++i)
        QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

// Images of at most one pixel at the numbers in `tiny`, the others patterns.
QList<Sprite> spritesWithTiny(int count, const QList<int> &tiny)
{
    QList<Sprite> sprites = patternSprites(count);
    for (int n : tiny)
        sprites[n] = {solidImage(1, 1, Qt::white), 0, 0};
    return sprites;
}

// A solid sprite with another colour on the pixel of its anchor, (-px, -py) in the image, and
// its top-right pixel black: transparent.
Sprite anchoredSprite(QSize size, QPoint placement, QColor body, QColor anchor)
{
    QImage image = solidImage(size.width(), size.height(), body);
    image.setPixelColor(-placement.x(), -placement.y(), anchor);
    image.setPixelColor(size.width() - 1, 0, Qt::black);
    return {image, qint16(placement.x()), qint16(placement.y())};
}

} // namespace

class TestAutoPlay : public QObject
{
    Q_OBJECT
private slots:
    void rate_data();
    void rate();
    void play_data();
    void play();
    void stop();
    void spaceStartsAndStops();
    void followsOtherButtons();
    void dialogsStopPlay();
    void rangeFollowsLibrary();
    void alignToAnchor_data();
    void alignToAnchor();
    void onionSkin();
};

void TestAutoPlay::rate_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("interval");
    QTest::newRow("default") << -1 << 10 << 100;
    QTest::newRow("slowest") << 1 << 1 << 1000;
    QTest::newRow("film") << 24 << 24 << 42;
    QTest::newRow("fastest") << 60 << 60 << 17;
    QTest::newRow("above the range") << 200 << 60 << 17;
    QTest::newRow("below the range") << 0 << 1 << 1000;
}

void TestAutoPlay::rate()
{
    QFETCH(int, chosen);
    QFETCH(int, rate);
    QFETCH(int, interval);
    Harness h;
    QVERIFY(h.open(patternSprites(3)));
    TFormMain &w = *h.window;
    QSpinBox *fps = w.playbackBar->frameRate;
    QVERIFY(fps->isVisibleTo(&w));
    if (chosen >= 0)
        fps->setValue(chosen);
    QCOMPARE(fps->value(), rate);
    QCOMPARE(w.autoPlay().timer().interval(), interval);
    // A play takes a new rate at once.
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    QVERIFY(w.autoPlay().isPlaying());
    fps->setValue(rate == 4 ? 5 : 4);
    QCOMPARE(w.autoPlay().timer().interval(), 1000 / fps->value());
    QVERIFY(w.autoPlay().isPlaying());
}

void TestAutoPlay::play_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("tiny");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // -1: the last image, as after opening
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<bool>("playing"); // after the ticks

    const QList<int> none;
    QTest::newRow("whole library")
        << 3 << none << 0 << 0 << -1 << false << 5 << QList<int>{1, 2} << false;
    QTest::newRow("at the last") << 3 << none << 2 << 0 << -1 << false << 5 << QList<int>{}
                                 << false;
    QTest::newRow("single image") << 1 << none << 0 << 0 << -1 << false << 5 << QList<int>{}
                                  << false;
    QTest::newRow("enters the range at its start")
        << 8 << none << 0 << 2 << 4 << false << 9 << QList<int>{2, 3, 4} << false;
    QTest::newRow("beyond the range")
        << 8 << none << 6 << 2 << 4 << false << 9 << QList<int>{2, 3, 4} << false;
    QTest::newRow("stops at the range's end")
        << 8 << none << 3 << 2 << 4 << false << 9 << QList<int>{4} << false;
    QTest::newRow("loop") << 8 << none << 1 << 1 << 3 << true << 7
                          << QList<int>{2, 3, 1, 2, 3, 1, 2} << true;
    QTest::newRow("loop at the last")
        << 3 << none << 2 << 0 << -1 << true << 4 << QList<int>{0, 1, 2, 0} << true;
    QTest::newRow("loop of one image")
        << 3 << none << 1 << 1 << 1 << true << 2 << QList<int>{1, 1} << true;
    QTest::newRow("empty range") << 5 << none << 0 << 3 << 1 << true << 3 << QList<int>{} << false;
    QTest::newRow("skips tiny") << 6 << QList<int>{2} << 0 << 0 << -1 << false << 9
                                << QList<int>{1, 3, 4, 5} << false;
    QTest::newRow("skips tiny at the loop's start")
        << 4 << QList<int>{0} << 2 << 0 << 2 << true << 4 << QList<int>{1, 2, 1, 2} << true;
    QTest::newRow("tiny at the range's end is shown")
        << 6 << QList<int>{3, 4} << 2 << 0 << 4 << false << 9 << QList<int>{4} << false;
}

void TestAutoPlay::play()
{
    QFETCH(int, count);
    QFETCH(QList<int>, tiny);
    QFETCH(int, current);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, loop);
    QFETCH(int, ticks);
    QFETCH(QList<int>, sequence);
    QFETCH(bool, playing);
    Harness h;
    QVERIFY(h.open(spritesWithTiny(count, tiny)));
    TFormMain &w = *h.window;
    w.CheckBoxjump->setChecked(!tiny.isEmpty());
    PlaybackBar &box = *w.playbackBar;
    QCOMPARE(box.playFrom->value(), 0);
    QCOMPARE(box.playTo->value(), count - 1);
    box.playFrom->setValue(from);
    if (to >= 0)
        box.playTo->setValue(to);
    box.playLoop->setChecked(loop);
    w.FillInfo(current);

    QList<int> shownImages;
    connect(&w, &TFormMain::imageShown, this, [&](int n) { shownImages << n; });
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    QCOMPARE(shownImages, QList<int>{}); // the first frame waits for the timer
    tick(w, ticks);
    QCOMPARE(shownImages, sequence);
    QCOMPARE(w.autoPlay().isPlaying(), playing);
    QCOMPARE(w.AutoPlayStop, !playing);
    const int last = sequence.isEmpty() ? current : sequence.last();
    QCOMPARE(w.CurrentImage, last);
    QCOMPARE(w.LabelIndex->text(), QStringLiteral("%1/%2").arg(last).arg(count - 1));
}

void TestAutoPlay::stop()
{
    Harness h;
    QVERIFY(h.open(patternSprites(10)));
    TFormMain &w = *h.window;
    QVERIFY(w.AutoPlayStop);
    w.btnstopClick(); // a Stop pressed while idle is forgotten
    QList<int> shownImages;
    connect(&w, &TFormMain::imageShown, this, [&](int n) { shownImages << n; });
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    QVERIFY(!w.AutoPlayStop);
    tick(w, 3);
    QTest::mouseClick(w.btnstop, Qt::LeftButton);
    QVERIFY(w.AutoPlayStop);
    QVERIFY(!w.autoPlay().timer().isActive());
    // A timeout already on its way shows nothing more.
    QMetaObject::invokeMethod(&w.autoPlay().timer(), "timeout", Qt::DirectConnection);
    QCOMPARE(shownImages, (QList<int>{1, 2, 3}));
    QCOMPARE(w.LabelIndex->text(), QStringLiteral("3/9"));
    // Played again, it goes on from the image shown.
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    tick(w);
    QCOMPARE(w.CurrentImage, 4);
}

void TestAutoPlay::spaceStartsAndStops()
{
    Harness h;
    QVERIFY(h.active);
    QVERIFY(h.open(patternSprites(5)));
    TFormMain &w = *h.window;
    QTest::keyClick(&w, Qt::Key_Space);
    QVERIFY(w.autoPlay().isPlaying());
    tick(w, 2);
    QCOMPARE(w.CurrentImage, 2);
    QTest::keyClick(&w, Qt::Key_Space);
    QVERIFY(!w.autoPlay().isPlaying());
    QVERIFY(w.AutoPlayStop);
    QCOMPARE(w.CurrentImage, 2);
    // Stopped, the keys step as ever.
    QTest::keyClick(&w, Qt::Key_Right);
    QCOMPARE(w.CurrentImage, 3);
    // Space at the last image with no loop has nothing to play.
    w.FillInfo(4);
    QTest::keyClick(&w, Qt::Key_Space);
    QVERIFY(!w.autoPlay().isPlaying());
}

void TestAutoPlay::followsOtherButtons()
{
    Harness h;
    QVERIFY(h.open(patternSprites(5)));
    TFormMain &w = *h.window;
    QList<int> shownImages;
    connect(&w, &TFormMain::imageShown, this, [&](int n) { shownImages << n; });
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    tick(w, 2);
    QTest::mouseClick(w.btnup, Qt::LeftButton); // the play goes on from where Prev went
    tick(w, 9);
    QCOMPARE(shownImages, (QList<int>{1, 2, 1, 2, 3, 4}));
}

void TestAutoPlay::dialogsStopPlay()
{
    Harness h;
    QVERIFY(h.open(patternSprites(5)));
    TFormMain &w = *h.window;
    QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);
    tick(w);
    // The save picker is cancelled; the image it was asked for is still the one shown.
    h.dialogs.fileAnswers.enqueue(QString());
    QTest::mouseClick(w.BtnOut, Qt::LeftButton);
    QVERIFY(!w.autoPlay().isPlaying());
    QCOMPARE(w.CurrentImage, 1);
}

void TestAutoPlay::rangeFollowsLibrary()
{
    Harness h;
    QVERIFY(h.open(patternSprites(5)));
    TFormMain &w = *h.window;
    PlaybackBar &box = *w.playbackBar;
    for (QWidget *c : {static_cast<QWidget *>(box.playFrom), static_cast<QWidget *>(box.playTo),
                       static_cast<QWidget *>(box.playLoop)})
        QVERIFY(c->isVisibleTo(&w));
    QCOMPARE(box.playTo->maximum(), 4);
    box.playFrom->setValue(1);
    box.playTo->setValue(3);
    // Another library plays whole again.
    const QString other = writeLibrary(h.dir.path(), patternSprites(3), QStringLiteral("other"));
    QVERIFY(w.openLibrary(other));
    QCOMPARE(box.playFrom->value(), 0);
    QCOMPARE(box.playTo->value(), 2);
    QCOMPARE(box.playTo->maximum(), 2);
}

void TestAutoPlay::alignToAnchor_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("checkerboard");
    QTest::addColumn<bool>("cross");
    QTest::addColumn<bool>("playing");
    QTest::newRow("100% by hand") << "rb100" << 1 << false << false << false;
    QTest::newRow("100% playing") << "rb100" << 1 << false << false << true;
    QTest::newRow("200% checkerboard") << "rb200" << 2 << true << false << true;
    QTest::newRow("400% cross") << "rb400" << 4 << false << true << false;
    QTest::newRow("200% checkerboard and cross") << "rb200" << 2 << true << true << true;
}

void TestAutoPlay::alignToAnchor()
{
    QFETCH(QString, zoom);
    QFETCH(int, scale);
    QFETCH(bool, checkerboard);
    QFETCH(bool, cross);
    QFETCH(bool, playing);
    const QColor body(0, 0, 255), anchor(0, 255, 0);
    // Widths of whole groups of four: a compressed record of another width takes only its first
    // width x height pixels on rows of the rounded width, and its top rows stay black.
    const QList<Sprite> frames{anchoredSprite({12, 12}, {-4, -11}, body, anchor),
                               anchoredSprite({16, 20}, {-8, -19}, body, anchor),
                               anchoredSprite({8, 9}, {-1, -3}, body, anchor),
                               anchoredSprite({4, 5}, {-2, -1}, body, anchor)};
    Harness h;
    QVERIFY(h.open(frames));
    TFormMain &w = *h.window;
    w.findChild<QRadioButton *>(zoom)->setChecked(true);
    w.checkboxTransparent->setChecked(checkerboard);
    w.CheckBoxzuobiao->setChecked(cross);
    w.suiGroupBox2->alignToAnchor->setChecked(true);
    w.FillInfo(0);
    if (playing)
        QTest::mouseClick(w.BtnAutoPlay, Qt::LeftButton);

    const QPoint centre(w.PaintBox1->width() / 2, w.PaintBox1->height() / 2);
    for (int n = 0; n < frames.size(); ++n) {
        if (n > 0)
            playing ? tick(w) : QTest::mouseClick(w.btndown, Qt::LeftButton);
        QCOMPARE(w.CurrentImage, n);
        const Sprite &frame = frames[n];
        const QImage view = h.grabView();
        const QString at = QStringLiteral("frame %1").arg(n);
        // Every frame's anchor pixel lands on the same view pixel.
        QCOMPARE(pixelOf(view, centre.x() + scale / 2, centre.y() + scale / 2), anchor.rgb());
        // The image's corner at C + zoom * placement, and nothing of it before.
        const QPoint corner = centre + QPoint(frame.px, frame.py) * scale;
        QVERIFY2(pixelOf(view, corner.x(), corner.y()) == body.rgb(), qPrintable(at));
        QVERIFY2(pixelOf(view, corner.x() - 1, corner.y() - 1) != body.rgb(), qPrintable(at));
        const QPoint far = corner + QPoint(frame.image.width(), frame.image.height()) * scale;
        QVERIFY2(pixelOf(view, far.x() - 1, far.y() - 1) == body.rgb(), qPrintable(at));
        QVERIFY2(pixelOf(view, far.x(), far.y()) != body.rgb(), qPrintable(at));
        // Under the transparent pixel: the checkerboard where asked, else the background.
        const QRgb under = pixelOf(view, far.x() - 1, corner.y() + scale - 1);
        if (checkerboard)
            QVERIFY2(under == qRgb(255, 255, 255) || under == qRgb(0xcc, 0xcc, 0xcc),
                     qPrintable(at));
        else
            QCOMPARE(under, h.viewBackground());
        if (cross)
            QCOMPARE(pixelOf(view, centre.x() + 7, centre.y()), qRgb(255, 0, 0));
        // The pixel under the mouse follows the image to where it is drawn.
        QCOMPARE(w.imagePixelAt(centre), QPoint(-frame.px, -frame.py));
    }
}

void TestAutoPlay::onionSkin()
{
    const QColor large(0, 0, 255), small(255, 255, 0);
    Harness h;
    QVERIFY(h.open({{solidImage(20, 20, large), 0, 0}, {solidImage(8, 8, small), 0, 0}}));
    TFormMain &w = *h.window;
    const QRgb background = h.viewBackground();
    w.suiGroupBox2->onionSkin->setChecked(true);
    w.FillInfo(0);
    QCOMPARE(pixelOf(h.grabView(), 10, 10), large.rgb()); // the first frame has none before it
    w.FillInfo(1);
    QImage view = h.grabView();
    QCOMPARE(pixelOf(view, 2, 2), small.rgb()); // the frame itself in front
    const QColor faint = QColor::fromRgb(pixelOf(view, 10, 10));
    QVERIFY2(faint.rgb() != background && faint.rgb() != large.rgb(), qPrintable(faint.name()));
    QVERIFY(faint.blue() > qBlue(background) - 1 && faint.red() < qRed(background));
    QVERIFY(faint.red() > 0); // faint: the background still shows through
    w.suiGroupBox2->onionSkin->setChecked(false);
    w.FillInfo(1);
    QCOMPARE(pixelOf(h.grabView(), 10, 10), background);
}

QTEST_MAIN(TestAutoPlay)
#include "tst_autoplay.moc"
