/*
 * Checks one pixel block of the library file without decoding any image. checkPixelBlock first
 * checks the block's bounds and reads its head, which holds the method and the stored CRC-32. For
 * method 0 it takes the payload bytes as they stand. For any other valid method it inflates the
 * payload as raw deflate in 64 KiB pieces through RawInflater, which ends the zlib stream on every
 * return. It feeds the CRC only the bytes up to `maxInflated`, and reports how many came out,
 * whether the data went past that limit and whether the stream reached its end.
 */
#include "library/pixelblock.h"

#include "library/checksum.h"
#include "library/fileio.h"
#include "library/fileops.h"
#include "library/wilformat.h"

#include <QFileDevice>
#include <limits>
#include <memory>
#include <zlib.h>

namespace {
// Size of each read from the file and of each inflate output window; both buffers are this long.
constexpr qint64 kPiece = 64 * 1024;

// Inflater that is released on every way out.
struct RawInflater
{
    z_stream z{};
    bool ready = false;
    // A window of -15 asks zlib for raw deflate with a 32 KiB window and no zlib or gzip wrapper;
    // when set-up fails, `ready` stays false and checkPixelBlock returns its result unchanged.
    RawInflater() { ready = inflateInit2(&z, -15) == Z_OK; }
    ~RawInflater()
    {
        if (ready)
            inflateEnd(&z);
    }
};
} // namespace

PixelBlockCheck checkPixelBlock(QFileDevice &file, qint64 blockOffset, qint64 blockLength,
                                qint64 maxInflated)
{
    PixelBlockCheck r;
    // Written as a comparison against size minus offset so that offset plus length never has to be
    // summed and cannot overflow.
    if (blockOffset < 0 || blockLength < 0 || blockLength > file.size() - blockOffset)
        return r;
    using wilformat::PixelBlockHead;
    if (blockLength < PixelBlockHead::kSize) {
        r.status = PixelBlockCheck::TooShort;
        return r;
    }
    char bytes[PixelBlockHead::kSize];
    if (!fileio::readAt(file, blockOffset, bytes, sizeof bytes))
        return r;
    const PixelBlockHead head = *PixelBlockHead::read(bytes, sizeof bytes);
    r.method = head.method;
    r.storedCrc = head.crc;
    if (!head.isValid()) {
        r.status = PixelBlockCheck::UnknownMethod;
        return r;
    }

    const qint64 payloadAt = blockOffset + PixelBlockHead::kSize;
    const qint64 payloadLength = blockLength - PixelBlockHead::kSize;
    auto in = std::make_unique_for_overwrite<char[]>(kPiece);
    quint32 crc = checksum::crc32Start();

    // A negative limit means no limit.
    const qint64 limit = maxInflated < 0 ? std::numeric_limits<qint64>::max() : maxInflated;
    if (r.method == 0) {
        // For a stored payload of 100 bytes and a limit of 80, take is 80, beyondLimit is true and
        // streamEnded is false.
        const qint64 take = qMin(payloadLength, limit);
        r.beyondLimit = take < payloadLength;
        for (qint64 done = 0; done < take;) {
            const qint64 piece = qMin(kPiece, take - done);
            if (!fileio::readAt(file, payloadAt + done, in.get(), piece))
                return r;
            crc = checksum::crc32Of(crc, in.get(), piece);
            done += piece;
        }
        r.inflated = take;
        r.actualCrc = crc;
        r.streamEnded = !r.beyondLimit;
        r.status = PixelBlockCheck::Ok;
        return r;
    }

    RawInflater inflater;
    if (!inflater.ready)
        return r;
    z_stream &z = inflater.z;
    auto out = std::make_unique_for_overwrite<char[]>(kPiece);
    qint64 consumed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            // All input is used up without Z_STREAM_END, so streamEnded stays false while status
            // is still Ok.
            if (consumed >= payloadLength)
                break; // the stream is cut short: what came out stands
            const qint64 piece = qMin(kPiece, payloadLength - consumed);
            if (!fileio::readAt(file, payloadAt + consumed, in.get(), piece))
                return r;
            consumed += piece;
            z.next_in = reinterpret_cast<Bytef *>(in.get());
            z.avail_in = uInt(piece);
        }
        // One byte past the limit tells a stream that goes on from one that ends there.
        const qint64 room = limit - r.inflated < kPiece ? limit - r.inflated + 1 : kPiece;
        z.next_out = reinterpret_cast<Bytef *>(out.get());
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        // With a limit of 100 and 90 bytes already out, room is 11; if all 11 come out, produced
        // is cut to 10 and beyondLimit is set.
        qint64 produced = room - z.avail_out;
        if (r.inflated + produced > limit) {
            produced = limit - r.inflated;
            r.beyondLimit = true;
        }
        // The CRC covers only bytes within the limit, so it can match the stored CRC only when the
        // whole stream fitted.
        crc = checksum::crc32Of(crc, out.get(), produced);
        r.inflated += produced;
        if (r.beyondLimit)
            break;
        // Z_BUF_ERROR is not treated as damage here: the loop goes on and feeds the next piece of
        // input.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            r.actualCrc = crc;
            // On bad data, `inflated` still tells the caller how many good bytes came before it.
            r.status = PixelBlockCheck::BadStream;
            return r;
        }
    }
    r.actualCrc = crc;
    r.streamEnded = rc == Z_STREAM_END;
    r.status = PixelBlockCheck::Ok;
    return r;
}
