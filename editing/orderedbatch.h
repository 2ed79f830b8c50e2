#pragma once
// Work on the items of a batch on all cores, handed over strictly in order: the pictures of an
// import are read and drawn in parallel, their records written one after another.
//
// Items are made at most `window` ahead of the one handed over next, so a batch of any length
// holds only that many made items at once. Each item is made into a slot of the caller's
// (index k % window), which is not made again before the item is handed over.

#include <QtGlobal>
#include <functional>

class OrderedBatch
{
  public:
    // `threads` makers (0: QThread::idealThreadCount()); `window` slots (0: twice the makers).
    explicit OrderedBatch(int threads = 0, int window = 0);

    int window() const { return m_window; }

    // Calls make(k, slot) for k = 0 .. count - 1 on worker threads and take(k, slot) for each
    // on the calling thread, in the order of k. Stops when take returns false (returning
    // false; no item is handed over after that) or when make throws (rethrown from here when
    // item k's turn comes, after the items before it were handed over). Never more makers
    // than items; with one, everything runs on the calling thread.
    bool run(qsizetype count, const std::function<void(qsizetype k, int slot)> &make,
             const std::function<bool(qsizetype k, int slot)> &take) const;

  private:
    int m_threads;
    int m_window;
};
