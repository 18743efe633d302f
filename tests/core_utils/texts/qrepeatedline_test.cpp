#include "texts/qrepeatedline.h"

#include <gtest/gtest.h>

namespace {

// Each step: a failure with its text, or a success (null text); the lines it gives.
struct Step
{
    const char* failure;
    QStringList lines;
};

TEST(QRepeatedLine, ARunOfOneFailureIsOneLineAndItsCountWhenItEnds)
{
    const struct
    {
        const char* name;
        QVector<Step> steps;
    } cases[] = {
        { "a single failure, then a success",
            { { "refused", { "refused" } }, { nullptr, {} }, { "refused", { "refused" } } } },
        { "repeats are counted, a success ends the run",
            { { "refused", { "refused" } }, { "refused", {} }, { "refused", {} },
                { nullptr, { "refused (3 times in a row)" } }, { nullptr, {} } } },
        { "a changed failure ends the run",
            { { "refused", { "refused" } }, { "refused", {} }, { "no host", { "refused (2 times in a row)", "no host" } },
                { "refused", { "refused" } } } },
        { "successes alone say nothing", { { nullptr, {} }, { nullptr, {} } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRepeatedLine line;
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(n++);
            const QStringList lines = step.failure ? line.failed(QLatin1String(step.failure)) : line.succeeded();
            EXPECT_EQ(lines, step.lines);
            EXPECT_EQ(line.failing(), step.failure != nullptr);
        }
    }
}

} // namespace
