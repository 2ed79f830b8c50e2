// The inputs of the recovery harnesses: a snapshot of an interrupted edit whose checksum a
// mutation broke is still played back once the harness makes the checksum valid, and no name in
// an input writes outside the harness's folder.
#include "crashsnapshots.h"
#include "folderinput.h"
#include "library/mywil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fuzzinput;

// Lets Checksum values serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(fuzzinput::Checksum)

namespace {

// Returns the content of the first file with that name, or an empty array if there is none. That
// looks the same as an empty file, which is why holds() checks for presence separately.
QByteArray contentOf(const FolderInput &in, const QString &name)
{
    for (const auto &[n, content] : in.files)
        if (n == name)
            return content;
    return {};
}

bool holds(const FolderInput &in, const QString &name)
{
    for (const auto &file : in.files)
        if (file.first == name)
            return true;
    return false;
}

// An unreadable file reads as empty, so the comparison against the original bytes fails instead of
// passing by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRecoveryInput : public QObject
{
    Q_OBJECT
  private slots:
    void brokenChecksumIsMadeValid_data();
    void brokenChecksumIsMadeValid();
    void namesStayInsideTheFolder_data();
    void namesStayInsideTheFolder();
};

// Each checksum kind is tested twice. When the harness repairs that same checksum, the edit must
// be undone. When it repairs none, recovery must refuse it.
void TestRecoveryInput::brokenChecksumIsMadeValid_data()
{
    QTest::addColumn<Checksum>("kind");
    QTest::addColumn<Checksum>("fix");
    QTest::addColumn<bool>("undone");
    QTest::newRow("journal, made valid") << Checksum::Journal << Checksum::Journal << true;
    QTest::newRow("journal, left broken") << Checksum::Journal << Checksum::None << false;
    QTest::newRow("marker, made valid") << Checksum::Marker << Checksum::Marker << true;
    QTest::newRow("marker, left broken") << Checksum::Marker << Checksum::None << false;
}

void TestRecoveryInput::brokenChecksumIsMadeValid()
{
    QFETCH(Checksum, kind);
    QFETCH(Checksum, fix);
    QFETCH(bool, undone);
    const QString lib = libraryName();
    // The leftover file is the library's name with "-journal" or "-swap" appended, depending on
    // the kind.
    const QString leftover =
        lib + (kind == Checksum::Journal ? QStringLiteral("-journal") : QStringLiteral("-swap"));
    const QByteArray original = snapshotLibrary();
    // The first moment of an edit at which the library has changed and the file that undoes
    // it is in place.
    const QList<FolderInput> snapshots =
        kind == Checksum::Journal ? journalSnapshots() : swapSnapshots();
    FolderInput crash;
    // Takes the first snapshot in which the leftover file and the library are both present and the
    // library already differs from the original. Only at such a moment does undoing leave a
    // visible effect to check.
    for (const FolderInput &s : snapshots) {
        if (holds(s, leftover) && holds(s, lib) && contentOf(s, lib) != original) {
            crash = s;
            break;
        }
    }
    // Fails if the snapshot list holds no such moment.
    QVERIFY(!crash.files.isEmpty());
    for (auto &[name, content] : crash.files) {
        if (name == leftover) {
            const ChecksumPlace place = checksumPlace(kind, content.size());
            QVERIFY(place.at >= 0);
            // Flipping every bit guarantees the stored checksum byte changes, whatever its value
            // was.
            content[place.at] = char(~content[place.at]); // what a mutation does to it
        }
    }
    const QByteArray input = packFolder(crash);

    QTemporaryDir dir;
    // The folder goes through packing and unpacking, so it reaches writeFolder by the same path
    // the harness uses, with the repair chosen by the data row.
    writeFolder(unpackFolder(input.constData(), size_t(input.size())), dir.path(), fix);
    TWIL wil;
    QStringList messages;
    wil.setNotifier([&](const QString &t) { messages.append(t); });
    wil.FileName = dir.filePath(lib);
    wil.Open();
    wil.Close();
    // With a repaired checksum the library is restored byte for byte and a message mentions
    // "undone". Left broken, the library stays changed. In either case the leftover file must be
    // gone afterwards.
    QCOMPARE(readFile(dir.filePath(lib)) == original, undone);
    QCOMPARE(messages.join(u'\n').contains(QLatin1String("undone")), undone);
    QVERIFY(!QFileInfo::exists(dir.filePath(leftover)));
}

// Only a plain file or a file one folder deep is made. Parent steps, absolute paths, a second
// folder level, a leading dot and an empty name all leave the folder empty.
void TestRecoveryInput::namesStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("made"); // what appears inside the folder, if anything
    QTest::newRow("file") << "a"
                          << "a";
    QTest::newRow("file in a folder") << "d/a"
                                      << "d/a";
    QTest::newRow("empty folder") << "d/"
                                  << "d";
    QTest::newRow("parent") << "../a"
                            << "";
    QTest::newRow("parent inside") << "d/../../a"
                                   << "";
    QTest::newRow("absolute") << "/a"
                              << "";
    QTest::newRow("two folders deep") << "d/e/a"
                                      << "";
    QTest::newRow("dot") << "./a"
                         << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRecoveryInput::namesStayInsideTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, made);
    QTemporaryDir outer;
    const QString inner = outer.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkdir(inner));
    FolderInput in;
    in.files.append({name, QByteArray("x")});
    const QByteArray input = packFolder(in);
    writeFolder(unpackFolder(input.constData(), size_t(input.size())), inner, Checksum::None);

    // The outer folder must still contain only "in", so no name wrote beside or above it.
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("in")});
    const QStringList inside =
        QDir(inner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Each accepted name leaves exactly one entry inside "in": the file itself, or the single
    // folder.
    QCOMPARE(inside.size(), made.isEmpty() ? 0 : 1);
    if (!made.isEmpty())
        QVERIFY(QFileInfo::exists(QDir(inner).filePath(made)));
}

QTEST_GUILESS_MAIN(TestRecoveryInput)
#include "tst_recoveryinput.moc"
