#include "editing/orderedbatch.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

OrderedBatch::OrderedBatch(int threads, int window)
    : m_threads(threads > 0 ? threads : std::max(QThread::idealThreadCount(), 1)),
      m_window(window > 0 ? window : 2 * m_threads)
{
}

bool OrderedBatch::run(qsizetype count, const std::function<void(qsizetype, int)> &make,
                       const std::function<bool(qsizetype, int)> &take) const
{
    const int makers = int(std::min<qsizetype>(m_threads, count));
    if (makers <= 1) {
        for (qsizetype k = 0; k < count; ++k) {
            make(k, 0);
            if (!take(k, 0))
                return false;
        }
        return true;
    }

    std::mutex mutex;
    std::condition_variable made;     // a slot was filled
    std::condition_variable handedOn; // a slot was freed, or the batch ends
    qsizetype next = 0;               // the next item to make
    qsizetype handed = 0;             // items handed over so far
    int makersWaiting = 0;
    bool takerWaiting = false; // for item `handed`
    bool stop = false;
    std::vector<char> ready(static_cast<size_t>(m_window), 0);
    std::vector<std::exception_ptr> failure(static_cast<size_t>(m_window));

    const auto maker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            ++makersWaiting;
            handedOn.wait(lock, [&] { return stop || next >= count || next < handed + m_window; });
            --makersWaiting;
            if (stop || next >= count)
                return;
            const qsizetype k = next++;
            const int slot = int(k % m_window);
            lock.unlock();
            try {
                make(k, slot);
            } catch (...) {
                failure[size_t(slot)] = std::current_exception();
            }
            lock.lock();
            ready[size_t(slot)] = 1;
            // Waking the taker for any other item would only put it to sleep again.
            if (takerWaiting && k == handed)
                made.notify_one();
        }
    };

    // However the loop below ends (an exception from take too), the makers finish their
    // current item and stop before anything they use goes out of scope.
    struct Makers
    {
        std::vector<std::thread> threads;
        std::mutex &mutex;
        std::condition_variable &handedOn;
        bool &stop;
        ~Makers()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            handedOn.notify_all();
            for (auto &t : threads)
                t.join();
        }
    } makersGuard{{}, mutex, handedOn, stop};
    for (int i = 0; i < makers; ++i) {
        try {
            makersGuard.threads.emplace_back(maker);
        } catch (const std::system_error &) {
            break; // no more threads to be had: the ones running do the work
        }
    }
    if (makersGuard.threads.empty())
        return OrderedBatch(1, m_window).run(count, make, take);

    for (qsizetype k = 0; k < count; ++k) {
        const int slot = int(k % m_window);
        {
            std::unique_lock lock(mutex);
            takerWaiting = true;
            made.wait(lock, [&] { return ready[size_t(slot)] != 0; });
            takerWaiting = false;
            ready[size_t(slot)] = 0;
        }
        if (failure[size_t(slot)])
            std::rethrow_exception(failure[size_t(slot)]);
        if (!take(k, slot))
            return false;
        bool wake;
        {
            std::lock_guard lock(mutex);
            handed = k + 1;
            wake = makersWaiting > 0;
        }
        if (wake)
            handedOn.notify_all();
    }
    return true;
}
