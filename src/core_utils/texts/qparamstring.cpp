#include "texts/qparamstring.h"

bool QParamString::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfParamString, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}
