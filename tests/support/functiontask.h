#pragma once

#include "interfaces/iftask.h"
#include "ifunknown.h"

#include <functional>
#include <utility>

// A task that runs a function: the tests hand work to an engine queue with it.
class FunctionTask : public QRefCounted<IfTask>
{
public:
    explicit FunctionTask(std::function<void()> fn)
        : m_fn(std::move(fn))
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfTask, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    void run() override
    {
        if (m_fn)
            m_fn();
    }

private:
    std::function<void()> m_fn;
};
