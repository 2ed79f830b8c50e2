#pragma once
// Scratch memory that keeps its size between decodes and is never cleared.

#include <QtGlobal>
#include <memory>

class ScratchBuffer
{
  public:
    char *data() { return m_data.get(); }
    const char *constData() const { return m_data.get(); }
    qint64 size() const { return m_size; }
    // Gives back memory beyond `keep` bytes that one large image left behind.
    void shrink(qint64 keep)
    {
        if (m_capacity > keep) {
            m_data.reset();
            m_capacity = m_size = 0;
        }
    }
    void resize(qint64 size)
    {
        if (size > m_capacity) {
            m_data.reset(new char[size]);
            m_capacity = size;
        }
        m_size = size;
    }

  private:
    std::unique_ptr<char[]> m_data;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
};
