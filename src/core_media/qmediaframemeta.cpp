#include "qmediaframemeta.h"

#include "ifmsg.h"

QMediaFrameMeta::~QMediaFrameMeta()
{
    for (IfMsg*& message : m_attachments)
        if (IfMsg* m = std::exchange(message, nullptr))
            m->release();
}

qint64 QMediaFrameMeta::exDataSize(int slot) const
{
    if (!validSlot(slot) || !m_attachments[slot])
        return 0;
    return m_attachments[slot]->dataSize();
}

bool QMediaFrameMeta::hasAttachment(int id) const
{
    return validSlot(id) && m_attachments[id];
}

bool QMediaFrameMeta::queryExData(int slot, const QGuid& iid, void** out)
{
    if (!validSlot(slot) || !m_attachments[slot] || !out)
        return false;
    return m_attachments[slot]->queryInterface(iid, out);
}

void QMediaFrameMeta::setExData(int slot, IfMsg* message)
{
    if (!validSlot(slot) || m_attachments[slot] == message)
        return;
    if (message)
        message->addRef();
    IfMsg* previous = std::exchange(m_attachments[slot], message);
    if (previous)
        previous->release();
}

void QMediaFrameMeta::clear()
{
    m_record = false;
    m_deviceChannel = 0;
    m_time = 0;
    m_codec = 0;
    m_frameType = 0;
    m_flags = 0;
    m_sampleRate = 0;
    m_samples = 0;
    m_cx = 0;
    m_cy = 0;
    m_colourMatrix = MatrixUnnamed;
    m_colourRange = RangeUnnamed;
    for (int i = 0; i < ExDataSlots; ++i)
        setExData(i, nullptr);
}

bool QMediaFrameMeta::copy(IfFrameMeta* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    m_record = other->record();
    m_deviceChannel = other->deviceChannel();
    m_time = other->time();
    m_codec = other->codec();
    m_frameType = quint8(other->frameType());
    m_flags = other->flags();
    m_sampleRate = other->sampleRate();
    m_samples = other->samples();
    m_cx = other->cx();
    m_cy = other->cy();
    setColourMatrix(other->colourMatrix());
    setColourRange(other->colourRange());
    for (int i = 0; i < ExDataSlots; ++i) {
        IfMsg* shared = nullptr;
        if (!other->queryAttachment(i, IfMsg::IID, reinterpret_cast<void**>(&shared)))
            shared = nullptr;
        // The query added the reference this record keeps.
        IfMsg* previous = std::exchange(m_attachments[i], shared);
        if (previous)
            previous->release();
    }
    return true;
}
