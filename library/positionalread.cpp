/*
 * readBytesAt fills `dst` from `pos` with one pread per fetch when the file is open unbuffered on
 * Unix, and otherwise falls back to fileio::readAt.
 */
#include "library/positionalread.h"

#include "library/fileio.h"

#include <QFileDevice>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

bool readBytesAt(QFileDevice &f, qint64 pos, char *dst, qint64 len)
{
#ifdef Q_OS_UNIX
    // pread bypasses Qt's read buffer, so it is only used when the device has no buffer to
    // disagree with it.
    if ((f.openMode() & QIODevice::Unbuffered) && f.handle() >= 0 && pos >= 0 && len >= 0) {
        qint64 done = 0;
        while (done < len) {
            const ssize_t n =
                ::pread(f.handle(), dst + done, size_t(len - done), off_t(pos + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A return of 0 means end of file before `len` bytes arrived.
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
#endif
    return fileio::readAt(f, pos, dst, len);
}
