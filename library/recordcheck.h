#pragma once
// The checks of one image's record for checkLibrary: its layout against its extent, the
// damage that keeps it from decoding, and its pixel block inflated with its CRC-32 compared.
// Findings go to the report's list as they are made.

#include "library/wilcheck.h"

#include <QHash>
#include <QString>
#include <QVector>

class QFile;
class TWIL;
struct RecordInfo;

class RecordCheck
{
  public:
    // `firstImageAt` maps an entry to the lowest image number that holds it.
    RecordCheck(TWIL &wil, QFile &library, qint64 librarySize,
                const QHash<qint64, int> &firstImageAt, QVector<CheckFinding> &findings);

    // Returns the first byte behind image n's record when its layout was recognised, else -1.
    qint64 check(int n);
    void imageError(int n, const QString &t)
    {
        add(CheckFinding::Error, CheckFinding::Image, n, t);
    }

  private:
    void add(CheckFinding::Severity severity, CheckFinding::Scope scope, int image,
             const QString &text);
    void diagnoseUnrecognised(int n, qint64 offset, qint64 end);
    // A compressed header whose block length fills the record's extent exactly is stronger
    // evidence than an uncompressed reading that leaves bytes over: reports its method.
    bool unknownMethodFillsExtent(int n, qint64 offset, qint64 end);
    void checkCompressedPixels(int n, const RecordInfo &info);
    QString recordAt(qint64 offset) const;

    TWIL &m_wil;
    QFile &m_library;
    qint64 m_size;
    const QHash<qint64, int> &m_firstImageAt;
    QVector<CheckFinding> &m_findings;
};
