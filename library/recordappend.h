#pragma once
// Records appended behind the last one of the library a component holds open, with their
// entries behind the last entry of its index, as one journaled edit: a crash leaves the pair
// as it was, or with every new record. Records are handed over one at a time as they are made,
// so a batch of any length costs the memory of one record.
//
//     RecordAppend append(wil);
//     if (!append.begin(count, &why)) ...
//     for each record: append.append(record, &why) ...
//     if (!append.finish(&why)) append.rollBack();
//
// The caller holds the LibraryEdit, and opens the component again afterwards.

#include "library/editjournal.h"

#include <QFile>
#include <QString>

class TWIL;

class RecordAppend
{
  public:
    explicit RecordAppend(TWIL &wil);
    RecordAppend(const RecordAppend &) = delete;
    RecordAppend &operator=(const RecordAppend &) = delete;

    // Opens the index and arms the journal for `count` records behind the component's last
    // image. False with the reason (both files as they were).
    bool begin(qsizetype count, QString *error);
    // Where the next record goes in the library file.
    qint64 nextOffset() const { return m_position; }
    // Writes `record` at nextOffset().
    bool append(const QByteArray &record, QString *error);
    // Writes the entries and both counts, and ends the edit.
    bool finish(QString *error);
    // Puts both files back as they were before begin(); false where they could not all be put
    // back (the next opening of the library then does).
    bool rollBack();

  private:
    TWIL &m_wil;
    QFile m_index;
    EditJournal m_journal;
    qint32 m_newCount = 0;
    qint64 m_entryStart = 0;
    qint64 m_indexSize = 0;
    qint64 m_position = 0;
    QByteArray m_entries;
};
