// The whole-buffer inflater against zlib's streaming inflate, which is how images have always
// been read and how `check` reads them. The whole-buffer inflater may accept a few kinds of
// invalid stream that zlib refuses (by design: it checks less, safely); wherever both accept a
// stream, they must agree on every byte, or an image would show differently depending on its
// size. Input: one byte of mode, two bytes of output room (little-endian), then either a raw
// deflate stream as it is (mode even) or data that zlib deflates first, at the level and
// strategy the mode picks, with one byte of the stream then changed (mode odd): random bytes
// alone rarely make a stream either inflater gets far into.
#include "library/wholeblockinflater.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {
std::vector<uint8_t> deflated(const uint8_t *data, size_t size, uint8_t mode)
{
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE,
                                     Z_FIXED};
    z_stream z{};
    if (deflateInit2(&z, (mode >> 1) % 10, Z_DEFLATED, -15, 8, strategies[(mode >> 4) % 5]) != Z_OK)
        std::abort();
    std::vector<uint8_t> out(deflateBound(&z, uLong(size)) + 16);
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    if (!out.empty())
        out[(size_t(mode) * 7919 + size) % out.size()] ^= uint8_t(mode | 1);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const size_t room = size_t(data[1]) | size_t(data[2]) << 8;
    std::vector<uint8_t> made;
    const uint8_t *stream = data + 3;
    size_t streamLength = size - 3;
    if (mode & 1) {
        made = deflated(stream, streamLength, mode);
        stream = made.data();
        streamLength = made.size();
    }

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
