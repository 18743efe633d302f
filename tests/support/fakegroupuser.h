#pragma once

#include "fakeuser.h"

// A FakeUser set up through the group's view of a device: whether the group may use it at all
// (allowAccess) and which right names it holds there (setRights).
class FakeGroupUser : public FakeUser
{
public:
    using FakeUser::FakeUser;
};
