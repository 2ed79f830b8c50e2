// The whole-buffer inflater against zlib's streaming inflate, which is how images have always
// been read and how `check` reads them. The whole-buffer inflater may accept a few kinds of
// invalid stream that zlib refuses (by design: it checks less, safely); wherever both accept a
// stream, they must agree on every byte, or an image would show differently depending on its
// size. Input: two bytes of output room (little-endian), then a raw deflate stream.
#include "wholeblockinflater.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t room = size_t(data[0]) | size_t(data[1]) << 8;
    const uint8_t *stream = data + 2;
    const size_t streamLength = size - 2;

    static WholeBlockInflater whole;
    std::vector<char> fast(room + 1);
    qint64 produced = -1;
    if (!whole.inflate(reinterpret_cast<const char *>(stream), qint64(streamLength), fast.data(),
                       qint64(room), &produced))
        return 0;

    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    std::vector<char> slow(room + 1);
    z.next_in = const_cast<Bytef *>(stream);
    z.avail_in = uInt(streamLength);
    z.next_out = reinterpret_cast<Bytef *>(slow.data());
    z.avail_out = uInt(room);
    const int rc = inflate(&z, Z_FINISH);
    const qint64 slowProduced = qint64(room - z.avail_out);
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return 0;
    if (slowProduced != produced || std::memcmp(fast.data(), slow.data(), size_t(produced)) != 0) {
        std::fprintf(stderr, "whole-buffer inflate gave %lld bytes, zlib %lld (rc %d)\n",
                     static_cast<long long>(produced), static_cast<long long>(slowProduced), rc);
        std::abort();
    }
    return 0;
}
