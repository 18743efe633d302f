#include "fakeframe.h"

QFakeFrame::QFakeFrame(qint64 time, bool keyFrame, int codec)
    : m_time(time)
    , m_codec(codec)
    , m_frameType(keyFrame ? IfFrameMeta::KeyFrame : 0)
{
}

QIfPtr<QFakeFrame> QFakeFrame::create(qint64 time, bool keyFrame, int codec)
{
    return QIfPtr<QFakeFrame>(new QFakeFrame(time, keyFrame, codec));
}

bool QFakeFrame::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfFrame, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}
