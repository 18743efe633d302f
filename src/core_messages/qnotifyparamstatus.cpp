#include "qnotifyparamstatus.h"

QNotifyParamStatus::QNotifyParamStatus(int state, int code, const QString& text, const QVariantHash& params)
    : m_text(text)
    , m_code(code)
    , m_state(state)
    , m_params(params)
{
}

bool QNotifyParamStatus::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfNotifyParamStatus, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}
