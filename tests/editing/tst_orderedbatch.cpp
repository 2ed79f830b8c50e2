// A batch made on several threads is handed over in order, with never more items made ahead
// than its window, and it ends at the first refusal or failure without handing over anything
// behind it.

#include "orderedbatch.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Items take longer or shorter in a scrambled pattern, so that later ones often finish first.
void work(qsizetype k)
{
    // The pause is (k * 7919) % 13 * 40 microseconds, so it runs from 0 to 480. Item 0 waits 0.
    // For item 1, 7919 % 13 is 2, so it waits 80. For item 2 the remainder is 4, so it waits 160.
    std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 13 * 40));
}

} // namespace

// QTest runs each private slot as a test. handsOverInOrder runs once for each row that
// handsOverInOrder_data adds.
class TestOrderedBatch : public QObject
{
    Q_OBJECT
  private slots:
    void handsOverInOrder_data();
    void handsOverInOrder();
    void stopsWhenTakeRefuses();
    void failureComesAtItsTurn();
};

void TestOrderedBatch::handsOverInOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("count");
    QTest::newRow("one thread") << 1 << 0 << 20;
    QTest::newRow("four threads, window 2") << 4 << 2 << 60;
    QTest::newRow("three threads, window 8") << 3 << 8 << 120;
    QTest::newRow("more threads than items") << 8 << 0 << 3;
    QTest::newRow("no items") << 4 << 0 << 0;
}

void TestOrderedBatch::handsOverInOrder()
{
    QFETCH(int, threads);
    QFETCH(int, window);
    QFETCH(int, count);
    const OrderedBatch batch(threads, window);
    // One entry per slot, each holding the item last made into it, or -1 before any. It is sized
    // from batch.window() rather than from the window column, so rows with window 0 still get the
    // slot count the batch really uses.
    std::vector<qsizetype> madeInto(static_cast<size_t>(batch.window()), -1);
    std::atomic<int> ahead{0}, mostAhead{0};
    std::vector<qsizetype> taken;
    const bool ok = batch.run(
        count,
        [&](qsizetype k, int slot) {
            // ahead counts items begun but not yet taken. The loop raises mostAhead to now unless
            // another thread already stored a larger value: a failed compare_exchange_weak reloads
            // most, and the loop ends once most is at least now.
            const int now = ++ahead;
            int most = mostAhead.load();
            while (now > most && !mostAhead.compare_exchange_weak(most, now)) {
            }
            work(k);
            madeInto[size_t(slot)] = k;
        },
        [&](qsizetype k, int slot) {
            // If a slot was refilled before its item was taken, it no longer holds k. Returning
            // false then stops the run and makes ok false.
            if (madeInto[size_t(slot)] != k)
                return false;
            --ahead;
            taken.push_back(k);
            return true;
        });
    QVERIFY(ok);
    // The expected items are 0 to count - 1 in order. With count 0 both vectors stay empty.
    std::vector<qsizetype> expected(static_cast<size_t>(count));
    std::iota(expected.begin(), expected.end(), 0);
    QCOMPARE(taken, expected);
    // The peak number of items begun but not yet taken must stay within the batch's window.
    QVERIFY2(mostAhead <= batch.window(), qPrintable(QString::number(mostAhead)));
}

void TestOrderedBatch::stopsWhenTakeRefuses()
{
    const OrderedBatch batch(4, 3);
    // The highest item index whose make step has finished. The loop only ever raises it.
    std::atomic<qsizetype> lastMade{-1};
    std::vector<qsizetype> taken;
    const bool ok = batch.run(
        100,
        [&](qsizetype k, int) {
            work(k);
            qsizetype seen = lastMade.load();
            while (k > seen && !lastMade.compare_exchange_weak(seen, k)) {
            }
        },
        [&](qsizetype k, int) {
            taken.push_back(k);
            // Refusing item 10 means items 0 to 10 were taken, eleven in all, and run returns
            // false.
            return k != 10;
        });
    QVERIFY(!ok);
    QCOMPARE(taken.size(), size_t(11));
    QCOMPARE(taken.back(), qsizetype(10));
    // While item 10 was handed over, items up to 12 could be in the making; none beyond.
    QVERIFY2(lastMade <= 12, qPrintable(QString::number(lastMade)));
}

void TestOrderedBatch::failureComesAtItsTurn()
{
    const OrderedBatch batch(4, 0);
    std::vector<qsizetype> taken;
    bool thrown = false;
    try {
        // The return value is not used, because this run is expected to throw.
        batch.run(
            50,
            [&](qsizetype k, int) {
                // Item 9 may fail first in time, yet the exception that reaches the caller is item
                // 7's. No item from 7 onward is handed over.
                if (k == 7 || k == 9)
                    throw std::runtime_error(std::to_string(k));
                work(k);
            },
            [&](qsizetype k, int) {
                taken.push_back(k);
                return true;
            });
    } catch (const std::runtime_error &e) {
        thrown = true;
        QCOMPARE(QByteArray(e.what()), QByteArray("7"));
    }
    QVERIFY(thrown);
    QCOMPARE(taken, (std::vector<qsizetype>{0, 1, 2, 3, 4, 5, 6}));
}

QTEST_GUILESS_MAIN(TestOrderedBatch)
#include "tst_orderedbatch.moc"
