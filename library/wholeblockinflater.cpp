/*
 * Wraps libdeflate's one-call raw deflate decompressor behind a build switch: without
 * WIL_HAVE_LIBDEFLATE the decompressor stays null and inflate always returns false.
 */
#include "library/wholeblockinflater.h"

#ifdef WIL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

WholeBlockInflater::WholeBlockInflater()
{
#ifdef WIL_HAVE_LIBDEFLATE
    // This may return null, which isAvailable then reports.
    m_decompressor = libdeflate_alloc_decompressor();
#endif
}

WholeBlockInflater::~WholeBlockInflater()
{
#ifdef WIL_HAVE_LIBDEFLATE
    if (m_decompressor)
        libdeflate_free_decompressor(static_cast<libdeflate_decompressor *>(m_decompressor));
#endif
}

bool WholeBlockInflater::inflate(const char *in, qint64 inLength, char *out, qint64 outLength,
                                 qint64 *produced)
{
#ifdef WIL_HAVE_LIBDEFLATE
    if (!m_decompressor || inLength < 0 || outLength < 0)
        return false;
    size_t inUsed = 0, outUsed = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(
        static_cast<libdeflate_decompressor *>(m_decompressor), in, size_t(inLength), out,
        size_t(outLength), &inUsed, &outUsed);
    // Bad data, a short stream and too little output space all return false here, and `produced`
    // is left untouched.
    if (rc != LIBDEFLATE_SUCCESS)
        return false;
    *produced = qint64(outUsed);
    return true;
#else
    Q_UNUSED(in);
    Q_UNUSED(inLength);
    Q_UNUSED(out);
    Q_UNUSED(outLength);
    Q_UNUSED(produced);
    return false;
#endif
}
