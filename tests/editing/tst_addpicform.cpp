// The batch window, headless: how the mode and operation buttons enable the fields, each
// refusal with its message and focus, the reports, the grid refresh, the window staying open
// after a file problem, and no second start while running.

#include "addpic.h"
#include "addpicform.h"
#include "edittestsupport.h"
#include "fakeeditorhost.h"
#include "fileio.h"
#include "folderfixture.h"
#include "outpic.h"
#include "wilfixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace folderfixture;

namespace {

// Reads the library at `path` as it is on disk, so a test can compare it with a later read.
Library snapshotOf(const QString &path)
{
    return readLibrary(path);
}

// Two reads count as the same only when both the wil and the wix parts compare equal; the count
// fields are not part of the comparison.
bool same(const Library &a, const Library &b)
{
    return a.wil == b.wil && a.wix == b.wix;
}

// A start the window must refuse: the error box it shows and the field that then has the
// focus ("" where it is not checked).
void addRefusal(const char *name, const QStringList &clicks, const QString &folder,
                const QString &begin, const QString &end, const QString &message,
                const QString &focus)
{
    // The values must follow the column order that refusals_data declares: clicks, folder, begin,
    // end, message, focus.
    QTest::newRow(name) << clicks << folder << begin << end << message << focus;
}

// A start that runs: the image count afterwards.
void addRun(const char *name, const QStringList &clicks, const QString &folder,
            const QString &begin, const QString &end, const QString &xy, int count)
{
    // The values follow runs_data's columns, and the count is passed as an int, so that column
    // must be declared as int.
    QTest::newRow(name) << clicks << folder << begin << end << xy << count;
}

} // namespace

// Each test builds its own TFormadd on a fake host, which records the error and info texts shown,
// the focused widget at each message and the image counts passed on each refresh. init runs before
// every test and gives it a fresh eight-image library and three pictures.
class TestAddPicForm : public QObject
{
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void initialState();
    void buttonStates_data();
    void buttonStates();
    void refusals_data();
    void refusals();
    void runs_data();
    void runs();
    void ignoredPngsAreNoted_data();
    void ignoredPngsAreNoted();
    void failedAppendReportsFailure();
    void fileProblemKeepsWindowOpen_data();
    void fileProblemKeepsWindowOpen();
    void noSecondStartWhileRunning();

  private:
    // The window with `clicks` (object names of radio buttons) clicked in order.
    void click(TFormadd &form, const QStringList &clicks);
    // Queues `folder` as the host's next scripted answer before clicking the browse button,
    // because the click asks for the answer and it must already be waiting.
    void chooseFolder(TFormadd &form, const QString &folder);
    // `folder` names the one to choose: "in" (the pictures), "placements" or "" (none).
    void fill(TFormadd &form, const QStringList &clicks, const QString &folder,
              const QString &begin, const QString &end);

    // cleanup resets the host before this member, so the host is gone before the temporary folder
    // and the library in it are removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeEditorHost> m_host;
    // Path of the library that init makes with 8 images; the refusal and failure tests expect it
    // to keep exactly that many.
    QString m_library;
    QString m_pictures;   // three numbered pictures with placement files
    QString m_placements; // its Placements folder
};

void TestAddPicForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Eight images in the library, so a run that adds the three pictures ends at 11.
    m_library = makeSomeLibrary(m_dir->path(), 8, 1);
    m_pictures = m_dir->filePath("in");
    m_placements = m_pictures + "/Placements";
    // The three pictures are written under the names outpic gives numbers 0 to 2, each with a
    // placement file whose text is built from (i, -i).
    const QVector<QImage> pictures = somePictures(3, 40);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writePicture(m_pictures + "/" + outpic::pictureFileName(i), pictures[i]));
        QVERIFY(writeText(m_placements + "/" + outpic::placementFileName(i),
                          outpic::placementText(i, -i)));
    }
    // The host opens the library last, after all the files it may read exist.
    m_host = std::make_unique<FakeEditorHost>();
    QVERIFY(m_host->open(m_library));
}

void TestAddPicForm::cleanup()
{
    // Clears any fault hook a test installed, so an injected write failure cannot reach the next
    // test.
    fileio::setFaultHook({});
    m_host.reset();
    m_dir.reset();
}

void TestAddPicForm::click(TFormadd &form, const QStringList &clicks)
{
    // A missing button fails the test with its name. QVERIFY2 only returns from this helper, so
    // the failure is recorded while the caller continues.
    for (const QString &name : clicks) {
        auto *button = form.findChild<QRadioButton *>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
}

void TestAddPicForm::chooseFolder(TFormadd &form, const QString &folder)
{
    m_host->scripted.fileAnswers << folder;
    form.suiButton1->click();
}

void TestAddPicForm::fill(TFormadd &form, const QStringList &clicks, const QString &folder,
                          const QString &begin, const QString &end)
{
    click(form, clicks);
    // Any other value, such as "", leaves the folder unchosen, so the path field stays empty.
    if (folder == "in")
        chooseFolder(form, m_pictures);
    else if (folder == "placements")
        chooseFolder(form, m_placements);
    form.editBegin->setText(begin);
    form.EditEnd->setText(end);
}

void TestAddPicForm::initialState()
{
    // Every listed widget must exist as a child with that object name. The defaults are pictures
    // and placements, append, and placements from files, with the range group disabled.
    TFormadd form(*m_host);
    const QStringList names{"suiGroupBox4",    "RabtnAll",     "RabtnPic",        "Rabtnxy",
                            "Label1",          "EditPicPath",  "suiButton1",      "suiGroupBox2",
                            "editBegin",       "EditEnd",      "suiGroupBox3",    "RabtnAdd",
                            "RabtnInsert",     "RabtnReplace", "GroupBoxxy",      "RabtnFile",
                            "suiRadioButton2", "editxy",       "suiProgressBar1", "suiButton2",
                            "suiButton3"};
    for (const QString &name : names)
        QVERIFY2(form.findChild<QWidget *>(name), qPrintable(name));
    QVERIFY(form.RabtnAll->isChecked());
    QVERIFY(form.RabtnAdd->isChecked());
    QVERIFY(form.RabtnFile->isChecked());
    QVERIFY(!form.suiGroupBox2->isEnabled());
    QCOMPARE(form.editBegin->text(), QStringLiteral("0"));
    QCOMPARE(form.EditEnd->text(), QStringLiteral("0"));
    QCOMPARE(form.editxy->text(), QStringLiteral("0,0"));
    QCOMPARE(form.Label1->text(), addpicmsg::labelPictureFolder());
    QVERIFY(form.EditPicPath->isReadOnly());
}

void TestAddPicForm::buttonStates_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("operation"); // the checked operation button
    // Enabled, in this order: range group, editBegin, EditEnd, RabtnAdd, RabtnInsert,
    // GroupBoxxy.
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("label");
    const QString pictures = addpicmsg::labelPictureFolder();
    // In the enabled column '+' means enabled and '-' disabled; the spaces only group the flags
    // and are removed before the check. For example, "++-" for insert means the range group and
    // begin are enabled and end is not.
    QTest::newRow("initial") << QStringList{} << "RabtnAdd"
                             << "--- ++ +" << pictures;
    QTest::newRow("insert") << QStringList{"RabtnInsert"} << "RabtnInsert"
                            << "++- ++ +" << pictures;
    QTest::newRow("replace") << QStringList{"RabtnReplace"} << "RabtnReplace"
                             << "+++ ++ +" << pictures;
    QTest::newRow("add again") << QStringList{"RabtnReplace", "RabtnAdd"} << "RabtnAdd"
                               << "--- ++ +" << pictures;
    // Choosing pictures only or placements only switches the operation to replace, as the
    // operation column shows, and disables append and insert.
    QTest::newRow("pictures only") << QStringList{"RabtnPic"} << "RabtnReplace"
                                   << "+++ -- -" << pictures;
    // Placements only keeps GroupBoxxy enabled and changes the folder label to the placement
    // wording.
    QTest::newRow("placements only") << QStringList{"Rabtnxy"} << "RabtnReplace"
                                     << "+++ -- +" << addpicmsg::labelPlacementFolder();
    QTest::newRow("back to pictures and placements")
        << QStringList{"Rabtnxy", "RabtnAll"} << "RabtnReplace"
        << "+++ ++ +" << pictures;
    QTest::newRow("back to insert")
        << QStringList{"RabtnPic", "RabtnAll", "RabtnInsert"} << "RabtnInsert"
        << "++- ++ +" << pictures;
}

void TestAddPicForm::buttonStates()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, operation);
    QFETCH(QString, enabled);
    QFETCH(QString, label);
    TFormadd form(*m_host);
    click(form, clicks);
    QVERIFY(form.findChild<QRadioButton *>(operation)->isChecked());
    const QList<QWidget *> widgets{form.suiGroupBox2, form.editBegin,   form.EditEnd,
                                   form.RabtnAdd,     form.RabtnInsert, form.GroupBoxxy};
    // Removing the spaces leaves six flags, one for each widget above in the same order: "--- ++
    // +" becomes "---+++".
    const QString flags = QString(enabled).remove(u' ');
    for (int i = 0; i < widgets.size(); ++i)
        QVERIFY2(widgets[i]->isEnabled() == (flags[i] == u'+'),
                 qPrintable(widgets[i]->objectName()));
    // Replace stays enabled in every row, because it is the operation the single-kind modes fall
    // back on.
    QVERIFY(form.RabtnReplace->isEnabled());
    QCOMPARE(form.Label1->text(), label);
}

void TestAddPicForm::refusals_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("folder"); // "", "in", "placements"
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString number = editmsg::badNumber();
    const QString format = editmsg::badFormat();
    const QStringList insert{"RabtnInsert"}, replace{"RabtnReplace"}, pic{"RabtnPic"},
        xy{"Rabtnxy"}, xyFixed{"Rabtnxy", "suiRadioButton2"};
    addRefusal("append, no folder", {}, "", "0", "0", editmsg::noPictureFolder(), "");
    addRefusal("insert, begin invalid", insert, "in", "x", "7", number, "editBegin");
    addRefusal("insert, begin negative", insert, "in", "-1", "7", number, "editBegin");
    // With 8 images the valid begin is 0 to 7, so 8 is one past the last.
    addRefusal("insert, begin past the last", insert, "in", "8", "7", number, "editBegin");
    // The end field is disabled in insert mode, so it cannot take the focus.
    addRefusal("insert, end still checked", insert, "in", "2", "8", number, "");
    addRefusal("replace, end below begin", replace, "in", "3", "2", number, "EditEnd");
    // Replacing 0 to 3 needs four pictures, but the folder holds three.
    addRefusal("replace, too few pictures", replace, "in", "0", "3", addpicmsg::tooFewPictures(),
               "EditEnd");
    addRefusal("pictures only, no folder", pic, "", "0", "1", editmsg::noPictureFolder(), "");
    addRefusal("pictures only, end invalid", pic, "in", "0", "", number, "EditEnd");
    // 1 to 4 is also four pictures against the three in the folder.
    addRefusal("pictures only, too few", pic, "in", "1", "4", addpicmsg::tooFewPictures(),
               "EditEnd");
    addRefusal("placements only, no folder", xy, "", "0", "1", editmsg::noPictureFolder(), "");
    // In placements-only mode a bad begin gives the format message rather than the number message.
    addRefusal("placements only, begin invalid", xy, "placements", "$", "1", format, "editBegin");
    // With the fixed-placement button chosen, no folder is picked; end 8 is past the last image,
    // 7, and gives the format message.
    addRefusal("placements only, end past the last", xyFixed, "", "0", "8", format, "EditEnd");
}

void TestAddPicForm::refusals()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, folder);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Taken before the window exists, so the final comparison shows that the refused start wrote
    // nothing.
    const Library before = snapshotOf(m_library);
    TFormadd form(*m_host);
    fill(form, clicks, folder, begin, end);
    form.show();
    // A window that is not exposed cannot hold the focus, so the focus check needs the window
    // shown first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.suiButton2->click();
    // The refusal, then the failed run's report: both in the error box.
    QCOMPARE(m_host->errorTexts(), (QStringList{message, addpicmsg::importFailed()}));
    // The focus is on the field when the report of the run follows the error box.
    QCOMPARE(m_host->focusAtMessage.size(), 2);
    // Two messages mean two focus records; only the one at the second message, the failure report,
    // is compared.
    if (!focus.isEmpty())
        QCOMPARE(m_host->focusAtMessage[1], form.findChild<QWidget *>(focus));
    // A refused run still reports failure and closes the window.
    QVERIFY(m_host->infoTexts().isEmpty());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.EditPicPath->text(), QString());
    // Both the library on disk and the host's image count stay at the eight images that init made.
    QVERIFY(same(snapshotOf(m_library), before));
    QCOMPARE(m_host->component.ImageCount(), 8);
}

void TestAddPicForm::runs_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("xy");
    QTest::addColumn<int>("count");    // image count afterwards
    // Append adds all three pictures: 8 + 3 = 11.
    addRun("append", {}, "in", "0", "0", "0,0", 11);
    // Insert also adds three images, giving 11, whatever the end field holds, since that field is
    // disabled in this mode.
    addRun("insert before 2", {"RabtnInsert"}, "in", "2", "7", "0,0", 11);
    // Replacing 5 to 7 swaps three images for the three pictures, so the count stays 8.
    addRun("replace 5-7", {"RabtnReplace"}, "in", "5", "7", "0,0", 8);
    addRun("append with a fixed placement", {"suiRadioButton2"}, "in", "0", "0", "4,5", 11);
    addRun("pictures only 0-2", {"RabtnPic"}, "in", "0", "2", "0,0", 8);
    addRun("placements only 0-2", {"Rabtnxy"}, "placements", "0", "2", "0,0", 8);
    // A fixed placement of -3,7 with no folder chosen still completes; only placements change, so
    // the count stays 8.
    addRun("fixed placements, no folder", {"Rabtnxy", "suiRadioButton2"}, "", "$1", "3", "-3,7", 8);
}

void TestAddPicForm::runs()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, folder);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, xy);
    QFETCH(int, count);
    TFormadd form(*m_host);
    fill(form, clicks, folder, begin, end);
    // Set after fill, so the placement text is the last field written before the start.
    form.editxy->setText(xy);
    form.show();
    form.suiButton2->click();
    QCOMPARE(m_host->errorTexts(), QStringList());
    QCOMPARE(m_host->infoTexts(), QStringList{addpicmsg::importDone()});
    QVERIFY(!form.isVisible());
    QCOMPARE(form.EditPicPath->text(), QString());
    // After a finished run the progress bar is hidden again and reset to 0.
    QVERIFY(form.suiProgressBar1->isHidden());
    QCOMPARE(form.suiProgressBar1->value(), 0);
    // The main window is shown the library as it now is, once, before the result.
    QCOMPARE(m_host->refreshedCounts, QList<int>{count});
    const Library after = readLibrary(m_library);
    // The wil and the wix must agree on the new count.
    QCOMPARE(after.wilCount, count);
    QCOMPARE(after.wixCount, count);
    // Fields other than the folder keep their values.
    QCOMPARE(form.editBegin->text(), begin);
    QCOMPARE(form.editxy->text(), xy);
}

void TestAddPicForm::ignoredPngsAreNoted_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("noted");
    QTest::newRow("append") << QStringList{} << "in" << true;
    QTest::newRow("pictures only") << QStringList{"RabtnPic"} << "in" << true;
    // PNGs among placement files are no pictures left out.
    QTest::newRow("placements only") << QStringList{"Rabtnxy"} << "placements" << false;
}

// PNGs beside the bitmaps are left out, and the result message says so on a second line.
void TestAddPicForm::ignoredPngsAreNoted()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, folder);
    QFETCH(bool, noted);
    const QImage picture = somePictures(1, 3)[0];
    // Each folder gets the same two PNGs, one with a lower-case and one with an upper-case
    // extension. The expected note count of 2 shows that both extensions count and that the PNGs
    // in Placements are not added to it.
    for (const QString &where : {m_pictures, m_placements})
        for (const char *name : {"/000000.png", "/extra.PNG"})
            QVERIFY(writePicture(where + name, picture));
    TFormadd form(*m_host);
    // The range 0 to 2 covers the three pictures in the modes that read it; append ignores it.
    fill(form, clicks, folder, "0", "2");
    form.show();
    form.suiButton2->click();
    QCOMPARE(m_host->errorTexts(), QStringList());
    QCOMPARE(m_host->infoTexts(),
             QStringList{noted ? addpicmsg::importDone() + u'\n' + editmsg::ignoredPngNote(2)
                               : addpicmsg::importDone()});
}

void TestAddPicForm::failedAppendReportsFailure()
{
    const Library before = snapshotOf(m_library);
    TFormadd form(*m_host);
    chooseFolder(form, m_pictures);
    form.show();
    int writes = 0;
    // Only the second write fails; every other file operation goes through. The counter is
    // captured by reference, and cleanup clears the hook before the counter goes out of scope.
    fileio::setFaultHook([&](fileio::Op op, const QString &) {
        return op == fileio::Op::Write && ++writes == 2 ? fileio::Fault::Fail : fileio::Fault::None;
    });
    form.suiButton2->click();
    QCOMPARE(m_host->infoTexts(), QStringList());
    // The window's own words first, then why, in the error box.
    QCOMPARE(m_host->errorTexts().size(), 1);
    // The first line is the window's failure text and everything after it carries the injected
    // reason.
    QCOMPARE(m_host->errorTexts()[0].section(u'\n', 0, 0), addpicmsg::importFailed());
    QVERIFY(m_host->errorTexts()[0].section(u'\n', 1).contains(QStringLiteral("injected failure")));
    QVERIFY(!form.isVisible());
    // Even though one write succeeded before the failing one, the library on disk reads the same
    // as before.
    QVERIFY(same(snapshotOf(m_library), before));
    // The grid is still refreshed once, with the unchanged count of 8.
    QCOMPARE(m_host->refreshedCounts, QList<int>{8});
}

void TestAddPicForm::fileProblemKeepsWindowOpen_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("problem"); // "gone": the folder vanished; "short": a short file
    QTest::newRow("append, folder gone") << QStringList{} << "gone";
    QTest::newRow("pictures only, folder gone") << QStringList{"RabtnPic"} << "gone";
    QTest::newRow("placements only, folder gone") << QStringList{"Rabtnxy"} << "gone";
    QTest::newRow("placements only, short file") << QStringList{"Rabtnxy"} << "short";
}

void TestAddPicForm::fileProblemKeepsWindowOpen()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, problem);
    // What the error box must name.
    const QString named =
        problem == "gone" ? QDir::toNativeSeparators(m_pictures) : QStringLiteral("000001.txt");
    TFormadd form(*m_host);
    click(form, clicks);
    form.editBegin->setText("0");
    form.EditEnd->setText("2");
    const bool placementsOnly = clicks.contains("Rabtnxy");
    // Only the short-file case picks the placements folder. In every other row the pictures folder
    // is picked, and removing it also removes the Placements folder inside it.
    chooseFolder(form, placementsOnly && problem == "short" ? m_placements : m_pictures);
    if (problem == "gone")
        QVERIFY(QDir(m_pictures).removeRecursively());
    else
        QVERIFY(writeText(m_placements + "/000001.txt", "1\r\n"));
    form.show();
    form.suiButton2->click();
    QCOMPARE(m_host->errorTexts().size(), 1);
    QVERIFY2(m_host->errorTexts()[0].contains(named), qPrintable(m_host->errorTexts()[0]));
    QVERIFY(m_host->infoTexts().isEmpty());
    // After a file problem the window stays open, the start button is enabled again and the
    // progress bar is hidden, so the user can correct the folder and retry.
    QVERIFY(form.isVisible());
    QVERIFY(form.suiButton2->isEnabled());
    QVERIFY(form.suiProgressBar1->isHidden());
    if (problem == "short") {
        // Image 0 already carries its new placement.
        const Library after = readLibrary(m_library);
        // Record 0 matches the placementText(0, -0) written in init, while record 2 still holds
        // its value from somePlacements(8), so the work stopped at the short file 1.
        QCOMPARE(int(wilfixture::int16At(after.record(0), 4)), 0);
        QCOMPARE(int(wilfixture::int16At(after.record(2), 4)), int(somePlacements(8)[2].px));
    }
}

void TestAddPicForm::noSecondStartWhileRunning()
{
    TFormadd form(*m_host);
    chooseFolder(form, m_pictures);
    form.show();
    // The probe asks whether the start button or RabtnAll is enabled while the run is in progress.
    const edittest::WhileRunning running = edittest::startAndProbe(
        form, [&] { return form.suiButton2->isEnabled() || form.RabtnAll->isEnabled(); });
    QVERIFY(running.seen);
    QVERIFY(!running.probed); // no control enabled
    QCOMPARE(m_host->infoTexts(), QStringList{addpicmsg::importDone()});
    // 11 = 8 + 3: the one started run finished, and no second append happened.
    QCOMPARE(readLibrary(m_library).wilCount, 11);
}

QTEST_MAIN(TestAddPicForm)
#include "tst_addpicform.moc"
