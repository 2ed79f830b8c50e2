// The batch export window, headless: each refusal with its message and focus, the export with
// its report, a write failure that keeps the window open, and no second start while running.

#include "edittestsupport.h"
#include "fakeeditorhost.h"
#include "fileio.h"
#include "folderfixture.h"
#include "outpic.h"
#include "outpicform.h"
#include "wilfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace folderfixture;

// Each private slot is a QTest case. init and cleanup run around every one, so each test gets its
// own temporary folder, library and host.
class TestOutpicForm : public QObject
{
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void initialState();
    void folderPicker();
    void refusals_data();
    void refusals();
    void exportsAndCloses();
    void pictureTypeChoice_data();
    void pictureTypeChoice();
    void undecodableImagesAreCounted_data();
    void undecodableImagesAreCounted();
    void writeFailureKeepsWindowOpen();
    void noSecondStartWhileRunning();

  private:
    // An empty folder "out" beside the library.
    QString makeOutFolder();
    // makeOutFolder(), chosen through the window's picker.
    QString chooseOutFolder(TFormout &form);

    // Temporary folder holding the library and any "out" folder. It is removed in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Host given to every window. It opens libraries, takes dialog answers from
    // scripted.fileAnswers, and records the error and information texts the tests compare.
    std::unique_ptr<FakeEditorHost> m_host;
    // Path of the library made in init. Exporting -3 to $64 from it yields five pictures.
    QString m_library;
};

void TestOutpicForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_library = makeSomeLibrary(m_dir->path(), 5, 1);
    m_host = std::make_unique<FakeEditorHost>();
}

// The fault hook is cleared first, so a hook set by writeFailureKeepsWindowOpen cannot reach later
// tests. The host is released before its temporary folder is removed.
void TestOutpicForm::cleanup()
{
    fileio::setFaultHook({});
    m_host.reset();
    m_dir.reset();
}

QString TestOutpicForm::makeOutFolder()
{
    const QString out = m_dir->filePath("out");
    // The result of mkpath is not checked. refusals needs the folder to exist and be empty.
    QDir().mkpath(out);
    return out;
}

QString TestOutpicForm::chooseOutFolder(TFormout &form)
{
    const QString out = makeOutFolder();
    // The queued answer is what the host's folder dialog returns on the click that follows.
    m_host->scripted.fileAnswers << out;
    form.suiButton1->click();
    return out;
}

void TestOutpicForm::initialState()
{
    TFormout form(*m_host);
    // The widgets are looked up by object name, so renaming one breaks this check.
    const QStringList names{"EditPicPath",     "suiButton1", "editBegin", "EditEnd",
                            "suiProgressBar1", "suiButton2", "suiButton3"};
    for (const QString &name : names)
        QVERIFY2(form.findChild<QWidget *>(name), qPrintable(name));
    QVERIFY(form.EditPicPath->isReadOnly());
    QCOMPARE(form.EditPicPath->text(), QString());
    QCOMPARE(form.editBegin->text(), QStringLiteral("0"));
    QCOMPARE(form.EditEnd->text(), QStringLiteral("0"));
    QCOMPARE(form.suiProgressBar1->value(), 0);
    // The progress bar starts shown; a finished export hides it.
    QVERIFY(!form.suiProgressBar1->isHidden());
}

void TestOutpicForm::folderPicker()
{
    TFormout form(*m_host);
    m_host->scripted.fileAnswers << m_dir->path();
    form.suiButton1->click();
    QCOMPARE(form.EditPicPath->text(), QDir::toNativeSeparators(m_dir->path()));
    // The only scripted answer was used by the first click, so this one returns nothing and the
    // field keeps its text.
    form.suiButton1->click(); // cancelled: nothing changes
    QCOMPARE(form.EditPicPath->text(), QDir::toNativeSeparators(m_dir->path()));
}

void TestOutpicForm::refusals_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // An invalid begin, an invalid end and a reversed range all give the same message. They differ
    // only in where focus goes.
    const QString bad = editmsg::badNumber();
    // Without an open library the window refuses even with valid numbers and a chosen folder, and
    // it moves no focus.
    QTest::newRow("no library") << false << "0"
                                << "4" << true << outpicmsg::openLibraryFirst() << "";
    // A trailing space makes the begin value invalid.
    QTest::newRow("begin invalid") << true << "5 "
                                   << "4" << true << bad << "editBegin";
    QTest::newRow("begin empty") << true << ""
                                 << "4" << true << bad << "editBegin";
    QTest::newRow("end invalid") << true << "0"
                                 << "four" << true << bad << "EditEnd";
    QTest::newRow("range reversed") << true << "4"
                                    << "2" << true << bad << "EditEnd";
    // The out folder exists but was never chosen through the picker, so the window has no export
    // folder.
    QTest::newRow("no folder") << true << "0"
                               << "4" << false << outpicmsg::noExportFolder() << "";
}

void TestOutpicForm::refusals()
{
    QFETCH(bool, open);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, folder);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    if (open)
        QVERIFY(m_host->open(m_library));
    TFormout form(*m_host);
    // makeOutFolder still creates the folder when none is chosen, so the emptiness check at the
    // end has a folder to list.
    const QString out = folder ? chooseOutFolder(form) : makeOutFolder();
    form.editBegin->setText(begin);
    form.EditEnd->setText(end);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Focus starts on suiButton3, so a refusal that moves no focus leaves it there.
    form.suiButton3->setFocus();
    form.suiButton2->click();
    // Each refusal gives exactly one error and no information message.
    QCOMPARE(m_host->errorTexts(), QStringList{message});
    QVERIFY(m_host->infoTexts().isEmpty());
    if (!focus.isEmpty())
        QCOMPARE(form.focusWidget(), form.findChild<QWidget *>(focus));
    else
        QCOMPARE(form.focusWidget(), form.suiButton3);
    QVERIFY(form.isVisible());
    // A refused export writes nothing into the folder.
    QVERIFY(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestOutpicForm::exportsAndCloses()
{
    QVERIFY(m_host->open(m_library));
    TFormout form(*m_host);
    const QString out = chooseOutFolder(form);
    // A negative begin and a $ hexadecimal end (100) are accepted. With this library the export
    // writes five pictures.
    form.editBegin->setText("-3");
    form.EditEnd->setText("$64");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.suiButton2->click();
    QCOMPARE(m_host->errorTexts(), QStringList());
    // Success gives no error and a single information message, then hides the window and its
    // progress bar.
    QCOMPARE(m_host->infoTexts(), QStringList{outpicmsg::exportDone()});
    QVERIFY(!form.isVisible());
    QVERIFY(form.suiProgressBar1->isHidden());
    QCOMPARE(outpic::PictureFolder(out).pictures().size(), 5);
    // The fields keep their values for the next showing.
    QCOMPARE(form.editBegin->text(), QStringLiteral("-3"));
    QCOMPARE(form.EditPicPath->text(), QDir::toNativeSeparators(out));
}

void TestOutpicForm::pictureTypeChoice_data()
{
    QTest::addColumn<QString>("choice"); // empty: left as the window opens
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("absent");
    QTest::newRow("default") << QString() << "000002.bmp" << "000002.png";
    QTest::newRow("PNG") << "PNG" << "000002.png" << "000002.bmp";
    QTest::newRow("BMP again") << "BMP" << "000002.bmp" << "000002.png";
}

void TestOutpicForm::pictureTypeChoice()
{
    QFETCH(QString, choice);
    QFETCH(QString, written);
    QFETCH(QString, absent);
    QVERIFY(m_host->open(m_library));
    TFormout form(*m_host);
    QCOMPARE(form.pictureType->currentText(), QStringLiteral("BMP"));
    if (!choice.isEmpty()) {
        // For the BMP row, PNG is chosen first, so choosing BMP is a real change back.
        if (choice == "BMP")
            form.pictureType->setCurrentIndex(form.pictureType->findText("PNG"));
        form.pictureType->setCurrentIndex(form.pictureType->findText(choice));
    }
    const QString out = chooseOutFolder(form);
    form.editBegin->setText("1");
    form.EditEnd->setText("3");
    form.suiButton2->click();
    QCOMPARE(m_host->infoTexts(), QStringList{outpicmsg::exportDone()});
    // Items 1 to 3 give three non-empty pictures of the chosen type and none of the other type,
    // plus a placement file in Placements.
    QVERIFY(QFileInfo(out + u'/' + written).size() > 0);
    QVERIFY(!QFileInfo::exists(out + u'/' + absent));
    QCOMPARE(outpic::PictureFolder(out).pictures().size(), 3);
    QVERIFY(QFileInfo::exists(out + "/Placements/000002.txt"));
}

// Images whose records cannot be decoded are written as empty files, and the message of a
// finished export says how many and which: the first ten numbers, then how many more.
void TestOutpicForm::undecodableImagesAreCounted_data()
{
    QTest::addColumn<QList<int>>("damaged");
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << QList<int>{} << QString();
    QTest::newRow("two") << QList<int>{1, 3} << QStringLiteral("2 张图片无法读取，已导出为空文件：1, 3");
    QList<int> many;
    // Numbers 2 to 14 make thirteen damaged images. The note lists 2 to 11 and counts the other 3.
    for (int n = 2; n < 15; ++n)
        many << n;
    QTest::newRow("thirteen") << many
                              << QStringLiteral("13 张图片无法读取，已导出为空文件：2, 3, 4, 5, "
                                                "6, 7, 8, 9, 10, 11 及另外 3 张");
}

void TestOutpicForm::undecodableImagesAreCounted()
{
    QFETCH(QList<int>, damaged);
    QFETCH(QString, note);
    wilfixture::LibraryBuilder b;
    // Sixteen 4 by 2 images, each filled with its own value 0x1234 + n. The damaged numbers get
    // method 3 and the others get method 8.
    for (int n = 0; n < 16; ++n) {
        wilfixture::Compressed c;
        c.width = 4, c.height = 2, c.pixels = QVector<quint16>(8, quint16(0x1234 + n));
        c.method = damaged.contains(n) ? 3 : 8;
        b.add(wilfixture::compressedRecord(c));
    }
    const QString library = b.write(m_dir->path(), QStringLiteral("damaged"));
    QVERIFY(m_host->open(library));
    TFormout form(*m_host);
    chooseOutFolder(form);
    form.editBegin->setText(QStringLiteral("0"));
    // The range 0 to 15 covers all sixteen images.
    form.EditEnd->setText(QStringLiteral("15"));
    form.show();
    form.suiButton2->click();
    QCOMPARE(m_host->errorTexts(), QStringList());
    // A note, when there is one, follows the done message after a line break within the same
    // message.
    const QString expected =
        note.isEmpty() ? outpicmsg::exportDone() : outpicmsg::exportDone() + u'\n' + note;
    QCOMPARE(m_host->infoTexts(), QStringList{expected});
}

void TestOutpicForm::writeFailureKeepsWindowOpen()
{
    QVERIFY(m_host->open(m_library));
    TFormout form(*m_host);
    const QString out = chooseOutFolder(form);
    form.EditEnd->setText("4");
    form.show();
    // Only the write of item 3's placement file fails. The range is 0 to 4, since begin keeps its
    // initial 0.
    fileio::setFaultHook([](fileio::Op op, const QString &file) {
        return op == fileio::Op::Write && file.contains("000003.txt") ? fileio::Fault::Fail
                                                                      : fileio::Fault::None;
    });
    form.suiButton2->click();
    // The failure gives one error naming the file and no done message. The window stays open with
    // start enabled, item 2 is on disk and item 4 was never written.
    QCOMPARE(m_host->errorTexts().size(), 1);
    QVERIFY2(m_host->errorTexts()[0].contains("000003.txt"), qPrintable(m_host->errorTexts()[0]));
    QVERIFY(m_host->infoTexts().isEmpty());
    QVERIFY(form.isVisible());
    QVERIFY(form.suiButton2->isEnabled());
    QVERIFY(QFileInfo::exists(out + "/000002.bmp"));
    QVERIFY(!QFileInfo::exists(out + "/000004.bmp"));
}

void TestOutpicForm::noSecondStartWhileRunning()
{
    QVERIFY(m_host->open(m_library));
    TFormout form(*m_host);
    const QString out = chooseOutFolder(form);
    form.EditEnd->setText("4");
    form.show();
    const edittest::WhileRunning running = edittest::startAndProbe(
        form, [&] { return form.suiButton2->isEnabled() && form.editBegin->isEnabled(); });
    // seen must be set and probed must stay false: while the export ran, start and begin were
    // never both enabled.
    QVERIFY(running.seen);
    QVERIFY(!running.probed); // start disabled
    // The export still completes, reports success and hides the window.
    QCOMPARE(m_host->infoTexts(), QStringList{outpicmsg::exportDone()});
    QVERIFY(!form.isVisible());
}

// QTEST_MAIN creates a full QApplication, which the widget window needs.
QTEST_MAIN(TestOutpicForm)
#include "tst_outpicform.moc"
