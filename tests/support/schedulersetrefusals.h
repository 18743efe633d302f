#pragma once

#include "fakesettings.h"
#include "ifmsg.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One row of the table of an item whose changed Set its task's file cannot take: the item made,
// what it does seen, its file made unwritable, the Set refused with why; the file's values and what
// the item does as before.
struct SchedulerSetRefusal
{
    const char* what;
    std::function<void()> make;
    std::function<QIfPtr<IfCmdBase>()> set; // a changed configuration
    std::function<QString()> behaviour;
};

// settings answers the group of the item the row made.
inline void expectSetsRefused(
    const std::vector<SchedulerSetRefusal>& rows, const std::function<FakeSettings*()>& settings)
{
    for (const SchedulerSetRefusal& row : rows) {
        SCOPED_TRACE(row.what);
        row.make();
        const QString before = row.behaviour();
        const QVariantHash stored = settings()->values();
        settings()->store()->unwritable = true;
        const QIfPtr<IfCmdBase> cmd = row.set();
        EXPECT_EQ(cmd->state(), IfCmdBase::Failed);
        EXPECT_TRUE(cmd->errorText().startsWith("The task cannot be saved: \"")) << cmd->errorText().toStdString();
        EXPECT_EQ(settings()->values(), stored);
        EXPECT_EQ(row.behaviour(), before);
    }
}
