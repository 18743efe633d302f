#pragma once

#include "qmsgbase.h"
#include "qrecord.h"

// A notification type with its data record and its filter. The codec operations delegate to the
// record contract of qrecord.h (found by argument-dependent lookup).
template <class Data, class If> class QMsg : public QMsgBase<If>
{
public:
    using DataType = Data;

    explicit QMsg(IfApp* context = nullptr)
        : QMsgBase<If>(context)
    {
        m_data.clear();
    }
    ~QMsg() override
    {
        if (m_filter)
            m_filter->release();
    }

    // Set by the provider before posting. A second call is reported and replaces the filter; null
    // removes it.
    void setFilter(IfMsgFilter* filter) override
    {
        Q_ASSERTL(!m_filter);
        if (filter == m_filter)
            return;
        if (filter)
            filter->addRef();
        if (m_filter)
            m_filter->release();
        m_filter = filter;
    }

    // A null receiver is an in-process one and skips the filter; peers are filtered through
    // qApplyFilterForPeer (qmsgorigin.h), which never passes null. On true *out holds one reference.
    bool applyFilter(IfUnknownObject* receiver, void* context, IfMsg* message, IfMsg** out) override
    {
        if (m_filter && receiver)
            return m_filter->filter(receiver, context, message, out);
        if (!out || !message)
            return false;
        message->addRef();
        *out = message;
        return true;
    }

    bool filter(IfMsgFilter** out) override
    {
        if (!out || !m_filter)
            return false;
        m_filter->addRef();
        *out = m_filter;
        return true;
    }

    qint64 dataSize() const override { return binSize(m_data); }
    QJsonValue dataToJson() const override { return toJson(m_data); }
    void writeDataXml(QXmlIoWriter& writer) const override { qXmlWrite(writer, m_data); }
    bool writeData(QBinIoWriter& writer) const override { return qBinWrite(writer, m_data); }
    bool dataFromJson(const QJsonValue& value) override { return fromJson(value, m_data); }
    bool readDataXml(QXmlIoReader& reader) override { return qXmlRead(reader, m_data); }
    bool readData(QBinIoReader& reader) override { return qBinRead(reader, m_data); }

    Data& data() override { return m_data; }
    const Data& data() const override { return m_data; }

private:
    Data m_data;
    IfMsgFilter* m_filter = nullptr;
};
