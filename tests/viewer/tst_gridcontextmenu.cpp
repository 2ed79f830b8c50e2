// The thumbnail grid's context menu, answered through scripted dialogs.
#include "gridcontextmenu.h"
#include "libraryrecords.h"
#include "viewerharness.h"

#include "editmessages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

using namespace wilfixture;

namespace {

// Looks the menu up among the grid's children rather than keeping a pointer, so each test reaches
// the menu the window built; runsOfSelection checks it for null before anything else uses it.
GridContextMenu *menuOf(Harness &h)
{
    return h.window->DrawGrid1->findChild<GridContextMenu *>();
}

// Selects the cells of `images` as Ctrl-clicks would, nothing else.
void select(Harness &h, const QList<int> &images)
{
    ThumbnailGrid *grid = h.window->DrawGrid1;
    // Clearing first matters because a test may call this twice, and the second set must replace
    // the first rather than add to it.
    grid->selectionModel()->clearSelection();
    // Image n sits at row n / Columns and column n % Columns; with six columns, image 13 is row 2,
    // column 1. Numbers past the last image still get an index, so empty cells can be selected.
    for (int n : images)
        grid->selectionModel()->select(
            grid->model()->index(n / ThumbnailGrid::Columns, n % ThumbnailGrid::Columns),
            QItemSelectionModel::Select);
}

// Returns the records at `numbers` in the order given, so the result follows that order and not
// the order of `records`; each number must be a valid index into `records`.
QList<QByteArray> pick(const QList<QByteArray> &records, const QList<int> &numbers)
{
    QList<QByteArray> picked;
    for (int n : numbers)
        picked << records[n];
    return picked;
}

} // namespace

class GridContextMenuTest : public QObject
{
    Q_OBJECT

  private slots:
    void runsOfSelection();
    void copyToLibrary_data();
    void copyToLibrary();
    void copyRefusals_data();
    void copyRefusals();
    void exportSelection();
    void deleteOrBlank_data();
    void deleteOrBlank();
};

void GridContextMenuTest::runsOfSelection()
{
    Harness h;
    QVERIFY(h.open(patternSprites(14)));
    GridContextMenu *menu = menuOf(h);
    QVERIFY(menu);
    QCOMPARE(h.window->DrawGrid1->contextMenuPolicy(), Qt::CustomContextMenu);
    // The images are given out of order to show that selectedImages comes back sorted.
    select(h, {12, 3, 4, 5, 13, 9});
    QCOMPARE(menu->selectedImages(), (QList<int>{3, 4, 5, 9, 12, 13}));
    // runsOf joins consecutive numbers into inclusive pairs: 3, 4 and 5 make {3, 5}, and a lone 9
    // makes {9, 9}.
    QCOMPARE(GridContextMenu::runsOf(menu->selectedImages()),
             (QList<QPair<int, int>>{{3, 5}, {9, 9}, {12, 13}}));
    // Cells past the last image hold nothing to select.
    select(h, {13, 14, 17});
    // The library holds images 0 to 13, so the selected cells 14 and 17 drop out and only 13 is
    // left.
    QCOMPARE(menu->selectedImages(), QList<int>{13});
}

void GridContextMenuTest::copyToLibrary_data()
{
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QString>("insertAt");
    QTest::addColumn<QList<int>>("expected"); // source images, -1 and -2 the destination's own

    // An empty position appends after the destination's two records; "1" puts the copies before
    // its second record; a position past its end appends them.
    QTest::newRow("a range, appended") << QList<int>{1, 2, 3} << "" << QList<int>{-1, -2, 1, 2, 3};
    QTest::newRow("a Ctrl set, inserted") << QList<int>{0, 4} << "1" << QList<int>{-1, 0, 4, -2};
    QTest::newRow("insert past the end") << QList<int>{5} << "$40" << QList<int>{-1, -2, 5};
}

void GridContextMenuTest::copyToLibrary()
{
    QFETCH(QList<int>, selection);
    QFETCH(QString, insertAt);
    QFETCH(QList<int>, expected);
    Harness h;
    QVERIFY(h.open(patternSprites(6)));
    const QList<QByteArray> source = recordsOf(h.path);
    LibraryBuilder b;
    const QByteArray own1 = mixedRecord(1), own2 = mixedRecord(2);
    b.add(own1);
    b.add(own2);
    const QString dst = b.write(h.dir.path(), QStringLiteral("dst"));

    select(h, selection);
    // Answers are queued before the trigger: the file picker takes the destination and the input
    // prompt takes the insert position.
    h.dialogs.fileAnswers.enqueue(dst);
    h.dialogs.inputAnswers.enqueue(insertAt);
    menuOf(h)->copyAction()->trigger();

    QList<QByteArray> want;
    // Maps -1 and -2 to the destination's own records and every other number to that source
    // record, giving the file the copy must produce.
    for (int n : expected)
        want << (n == -1 ? own1 : n == -2 ? own2 : source[n]);
    QCOMPARE(recordsOf(dst), want);
    // A copy leaves the source library byte for byte as it was.
    QCOMPARE(recordsOf(h.path), source);
    // A successful copy reports once, with an information box.
    QCOMPARE(h.dialogs.messages.size(), 1);
    QCOMPARE(h.dialogs.messages.last().icon, Dialogs::Icon::Information);
}

void GridContextMenuTest::copyRefusals_data()
{
    QTest::addColumn<QString>("destination"); // "self", "missing", or "other"
    QTest::addColumn<QString>("insertAt");
    QTest::addColumn<QString>("message"); // part of the error box; empty: no box at all

    QTest::newRow("the library itself") << "self"
                                        << ""
                                        << "destination itself";
    QTest::newRow("not a number") << "other"
                                  << "x" << editmsg::badNumber();
    // An empty destination reaches the ternary's last branch, so the picker answers with an empty
    // string, as a cancel does.
    QTest::newRow("picker cancelled") << ""
                                      << ""
                                      << "";
}

void GridContextMenuTest::copyRefusals()
{
    QFETCH(QString, destination);
    QFETCH(QString, insertAt);
    QFETCH(QString, message);
    Harness h;
    QVERIFY(h.open(patternSprites(3)));
    LibraryBuilder b;
    b.add(mixedRecord(0));
    const QString other = b.write(h.dir.path(), QStringLiteral("dst"));
    // Whole-file snapshots, so each refusal can be shown to have written nothing to either
    // library.
    const QByteArray sourceBefore = readFile(h.path), otherBefore = readFile(other);

    select(h, {0, 1});
    h.dialogs.fileAnswers.enqueue(destination == "self"    ? h.path
                                  : destination == "other" ? other
                                                           : QString());
    h.dialogs.inputAnswers.enqueue(insertAt);
    menuOf(h)->copyAction()->trigger();

    // An empty expected message means the menu must stay silent; anything else must arrive as
    // exactly one warning that contains it.
    if (message.isEmpty()) {
        QVERIFY(h.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(h.dialogs.messages.size(), 1);
        QCOMPARE(h.dialogs.messages.last().icon, Dialogs::Icon::Warning);
        QVERIFY2(h.dialogs.lastMessage().contains(message), qPrintable(h.dialogs.lastMessage()));
    }
    QCOMPARE(readFile(h.path), sourceBefore);
    QCOMPARE(readFile(other), otherBefore);
}

void GridContextMenuTest::exportSelection()
{
    Harness h;
    QVERIFY(h.open(patternSprites(8)));
    const QString out = QDir(h.dir.path()).filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    select(h, {6, 1, 2});
    h.dialogs.fileAnswers.enqueue(out);
    menuOf(h)->exportAction()->trigger();

    QCOMPARE(h.dialogs.lastMessage(), outpicmsg::exportDone());
    // Exported files are named by image number padded to six digits, so images 6, 1 and 2 list as
    // 000001, 000002 and 000006.
    QCOMPARE(QDir(out).entryList({QStringLiteral("*.bmp")}, QDir::Files),
             (QStringList{"000001.bmp", "000002.bmp", "000006.bmp"}));
    // Each exported image also gets one file in the Placements folder, three here.
    QCOMPARE(QDir(out + QStringLiteral("/Placements")).entryList(QDir::Files).size(), 3);
}

void GridContextMenuTest::deleteOrBlank_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QList<int>>("selection");
    QTest::newRow("delete a Ctrl set") << true << QList<int>{1, 3, 4, 6};
    QTest::newRow("delete a range") << true << QList<int>{2, 3, 4};
    QTest::newRow("blank a Ctrl set") << false << QList<int>{0, 3, 4, 6};
}

void GridContextMenuTest::deleteOrBlank()
{
    QFETCH(bool, remove);
    QFETCH(QList<int>, selection);
    Harness h;
    const QList<Sprite> sprites = patternSprites(7);
    QVERIFY(h.open(sprites));
    const QList<QByteArray> before = recordsOf(h.path);
    select(h, selection);
    (remove ? menuOf(h)->deleteAction() : menuOf(h)->blankAction())->trigger();

    // Deleting and blanking end with the same report.
    QCOMPARE(h.dialogs.lastMessage(), delmsg::done());
    // The images left unselected, in their original order.
    QList<int> kept;
    for (int n = 0; n < before.size(); ++n)
        if (!selection.contains(n))
            kept << n;
    const QList<QByteArray> after = recordsOf(h.path);
    if (remove) {
        // Deleting removes the selected records and keeps the rest in order.
        QCOMPARE(after, pick(before, kept));
    } else {
        // Blanking keeps the record count; unselected records stay byte for byte the same, and
        // selected ones become 4 x 1 records that keep their sprite's placement.
        QCOMPARE(after.size(), before.size());
        for (int n = 0; n < before.size(); ++n) {
            if (!selection.contains(n)) {
                QCOMPARE(after[n], before[n]);
                continue;
            }
            // A second, read-only handle on the file reads what was written to disk, not the
            // window's state.
            TWIL wil;
            wil.FileName = h.path;
            wil.OpenReadOnly();
            const RecordInfo info = wil.inspectRecord(n);
            QCOMPARE(QSize(info.width, info.height), QSize(4, 1));
            QCOMPARE(QPoint(info.px, info.py), QPoint(sprites[n].px, sprites[n].py));
        }
    }
    // The window shows the library as it now is.
    QCOMPARE(h.window->Wil->ImageCount(), after.size());
}

QTEST_MAIN(GridContextMenuTest)
#include "tst_gridcontextmenu.moc"
