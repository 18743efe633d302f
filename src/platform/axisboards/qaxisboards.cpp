#include "qaxisboards.h"

namespace axisboards {

namespace {

// The component is a Windows COM server of its own; nothing offers its handlers here.
class MissingComponent : public Component
{
public:
    std::unique_ptr<Handler> createHandler(Kind) override { return nullptr; }
};

} // namespace

std::unique_ptr<Component> systemComponent() { return std::make_unique<MissingComponent>(); }

} // namespace axisboards
