#pragma once
// Inflates a raw deflate stream held whole in memory into an output buffer held whole in
// memory, in one call. Much faster than a streaming inflater, but it answers only the plain
// cases: a stream that ends within the output. A stream that is cut short, damaged, or longer
// than the output is left to the streaming inflater, whose reading of such streams is the one
// the program has always shown.

#include <QtGlobal>

class WholeBlockInflater
{
  public:
    WholeBlockInflater();
    ~WholeBlockInflater();
    WholeBlockInflater(const WholeBlockInflater &) = delete;
    WholeBlockInflater &operator=(const WholeBlockInflater &) = delete;

    // False where the program was built without a whole-buffer inflater, or it could not be
    // set up: every stream is then left to the streaming inflater.
    bool isAvailable() const { return m_decompressor != nullptr; }

    // Inflates `in` into `out`; true with `produced` set when the stream ended within `outLength`
    // bytes. False for every other case, with `out` in an unknown state.
    bool inflate(const char *in, qint64 inLength, char *out, qint64 outLength, qint64 *produced);

  private:
    void *m_decompressor = nullptr;
};
