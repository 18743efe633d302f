#include "widgets/qflowlayout.h"

#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// A row of a button, a label and its field laid out at a width: which line each one stands on.
struct Placed
{
    int button = -1;
    int label = -1;
    int field = -1;
};

Placed lay(int width, bool buddy)
{
    QWidget owner;
    auto* row = new QFlowLayout(&owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* button = new QPushButton(&owner);
    auto* label = new QLabel(&owner);
    auto* field = new QLineEdit(&owner);
    button->setFixedSize(100, 20);
    label->setFixedSize(60, 20);
    field->setFixedSize(150, 20);
    if (buddy)
        label->setBuddy(field);
    for (QWidget* w : { static_cast<QWidget*>(button), static_cast<QWidget*>(label), static_cast<QWidget*>(field) })
        row->addWidget(w);
    row->setGeometry(QRect(0, 0, width, 200));
    // Lines are 20 high with 10 between them.
    return { button->y() / 30, label->y() / 30, field->y() / 30 };
}

TEST(FlowLayout, ALabelMovesOnWithItsBuddyWhereTheTwoFitALineThere)
{
    const struct
    {
        const char* what;
        int width;
        bool buddy;
        Placed placed;
    } cases[] = {
        { "all on one line", 340, true, { 0, 0, 0 } },
        // The label would fit after the button, its field not: both go on.
        { "the pair moves on", 250, true, { 0, 1, 1 } },
        { "without a buddy the label stays", 250, false, { 0, 0, 1 } },
        // Too narrow for the pair on any line: the label stands on the line before its field.
        { "the pair fits no line", 180, true, { 0, 0, 1 } },
        { "each on a line of its own", 120, true, { 0, 1, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placed placed = lay(c.width, c.buddy);
        EXPECT_EQ(placed.button, c.placed.button);
        EXPECT_EQ(placed.label, c.placed.label);
        EXPECT_EQ(placed.field, c.placed.field);
    }
}

} // namespace
