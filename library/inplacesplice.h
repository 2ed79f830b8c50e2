#pragma once
// A record splice written in place: only the part of the library behind the change is moved
// (in chunks, not held whole). What is overwritten is first kept in the edit journal: on any
// failure both files are put back exactly as they were.

#include "library/progress.h"

#include <QString>

class EditJournal;
class SplicePlan;

class InPlaceSplice
{
  public:
    // `chunk`: how many bytes of the tail are moved at a time.
    InPlaceSplice(SplicePlan &plan, qint64 chunk, const ProgressFn &progress);

    // Writes the edit; the component is left to the caller.
    bool run(QString *error);

  private:
    bool writeJournal(EditJournal &journal, QString *error);
    bool apply(QString *error);
    bool moveTail(QString *error);

    SplicePlan &m_plan;
    const qint64 m_chunk;
    const ProgressFn &m_progress;
    qint64 m_indexSize = 0;
    char m_libraryCount[4] = {};
    char m_indexCount[4] = {};
};
