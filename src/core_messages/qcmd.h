#pragma once

#include "qcmdbase.h"
#include "qrecord.h"

// A command type with its request and response records. The codec operations delegate to the
// record contract of qrecord.h (found by argument-dependent lookup); partial binary input and
// records without fields are the codec's business.
template <class Req, class Res, class If> class QCmd : public QCmdBase<If>
{
public:
    using Request = Req;
    using Response = Res;

    explicit QCmd(IfApp* context)
        : QCmdBase<If>(context)
    {
        m_req.clear();
        m_res.clear();
    }

    qint64 requestSize() const override { return binSize(m_req); }
    QJsonValue requestToJson() const override { return toJson(m_req); }
    void writeRequestXml(QXmlIoWriter& writer) const override { qXmlWrite(writer, m_req); }
    bool writeRequest(QBinIoWriter& writer) const override { return qBinWrite(writer, m_req); }
    bool requestFromJson(const QJsonValue& value) override { return fromJson(value, m_req); }
    bool readRequestXml(QXmlIoReader& reader) override { return qXmlRead(reader, m_req); }
    bool readRequest(QBinIoReader& reader) override { return qBinRead(reader, m_req); }

    qint64 responseSize() const override { return binSize(m_res); }
    QJsonValue responseToJson() const override { return toJson(m_res); }
    void writeResponseXml(QXmlIoWriter& writer) const override { qXmlWrite(writer, m_res); }
    bool writeResponse(QBinIoWriter& writer) const override { return qBinWrite(writer, m_res); }
    bool responseFromJson(const QJsonValue& value) override { return fromJson(value, m_res); }
    bool readResponseXml(QXmlIoReader& reader) override { return qXmlRead(reader, m_res); }
    bool readResponse(QBinIoReader& reader) override { return qBinRead(reader, m_res); }

    Req& req() override { return m_req; }
    const Req& req() const override { return m_req; }
    Res& res() override { return m_res; }
    const Res& res() const override { return m_res; }

private:
    Req m_req;
    Res m_res;
};
