#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>

// A sequential device that hands out what was appended, as a socket hands out what has arrived. Lets
// the request parser run on bytes from a file or a fuzzer exactly as it runs on a connection.
class HttpByteQueue : public QIODevice
{
public:
    HttpByteQueue() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    void append(const QByteArray& data) { m_data += data; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() + QIODevice::bytesAvailable(); }
    bool canReadLine() const override { return m_data.contains('\n') || QIODevice::canReadLine(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_data.size());
        memcpy(data, m_data.constData(), size_t(n));
        m_data.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
};
