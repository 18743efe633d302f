#pragma once

// A fixture holding a message registry with one family registered: its tests create commands by
// name and by interface.

#include "fakeapp.h"
#include "ifiomanager.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

template <void (*Register)(IfIoManager*)> class MessageFamilyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        Register(&m_manager);
    }
    void TearDown() override { m_manager.exit(); }

    QIfPtr<IfCmd> create(const char* name)
    {
        IfCmd* out = nullptr;
        EXPECT_TRUE(m_manager.create(name, &out)) << name;
        return QIfPtr<IfCmd>::adopt(out);
    }
    template <class I> QIfPtr<I> make()
    {
        I* out = nullptr;
        EXPECT_TRUE(m_manager.create(&out));
        return QIfPtr<I>::adopt(out);
    }

    FakeApp m_app;
    QIoManager m_manager;
};
