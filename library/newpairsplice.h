#pragma once
// A record splice written as a new pair: the whole library and index are written anew in a
// scratch folder beside them and swapped in (pairswap.h), which a failure or a crash undoes
// just as well as the edit journal. Every byte is written once, those in front of the change too.

#include "library/progress.h"

#include <QByteArray>
#include <QString>

class QFile;
class SplicePlan;

class NewPairSplice
{
  public:
    enum class Outcome
    {
        Done,
        Failed,
        NotHere // nothing written: the new files could not take the old ones' owner
    };

    // `chunk`: how many bytes of the old library are copied at a time.
    NewPairSplice(SplicePlan &plan, qint64 chunk, const ProgressFn &progress);

    // Writes the new library and index in a scratch folder beside the old ones, flushes them
    // and swaps them in; the component's file is then opened on the new library. The
    // component's table is left to the caller.
    Outcome run(QString *error);

  private:
    bool writeNewLibrary(QFile &out, QString *error);
    bool newIndexBytes(QByteArray &index, QString *error);

    SplicePlan &m_plan;
    const qint64 m_chunk;
    const ProgressFn &m_progress;
};
