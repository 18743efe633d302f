#include "texts/qparamstring.h"

#include "ifmsg.h"

#include <gtest/gtest.h>

namespace {

TEST(ParamString, CarriesItsValueAsAnInterfaceObject)
{
    QIfPtr<IfUnknownObject> object(new QParamString(QStringLiteral("object.vca..hux")));
    EXPECT_EQ(object->refCount(), 1);
    const QIfPtr<IfParamString> text = object.query<IfParamString>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), QStringLiteral("object.vca..hux"));
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_FALSE(object.query<IfMsgFilter>());
}

} // namespace
