#include "texts/qdoortexts.h"

#include "door/qdoormessages.h"
#include "fakecontexttranslator.h"

#include <gtest/gtest.h>

namespace {

QDoorEvent doorEvent(int type, int state, const QString& stateString = QString())
{
    QDoorEvent event;
    event.type = type;
    event.state = state;
    event.stateString = stateString;
    return event;
}

TEST(DoorTexts, EventStateShowsTheServiceTextOrTheStateCodeText)
{
    const struct
    {
        QDoorEvent event;
        const char* text;
    } cases[] = {
        { doorEvent(2, 43), "Access denied" },
        { doorEvent(2, 44), "Duress detected" },
        { doorEvent(2, 47), "No access request" },
        { doorEvent(0, 6), "Locked open" },
        { doorEvent(0, 0), "Unknown mode" },
        { doorEvent(1, 31), "Door added" },
        { doorEvent(3, 11), "Door forced open" },
        { doorEvent(4, 23), "Door monitor fault" },
        { doorEvent(6, 57), "Double lock fault detected" },
        { doorEvent(7, 59), "Door is soon held open too long" },
        { doorEvent(9, 65), "Fault detected" },
        // The service's own text wins, whatever the code.
        { doorEvent(2, 43, QStringLiteral("Card expired")), "Card expired" },
        { doorEvent(2, 99, QStringLiteral("Vendor state")), "Vendor state" },
        // A code without a text and no service text shows nothing.
        { doorEvent(2, 48), "" },
        { doorEvent(0, -1), "" },
        { doorEvent(0, 8), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(doorEventStateText(c.event), QString::fromLatin1(c.text)) << c.event.state;
}

TEST(DoorTexts, AFreshEventShowsTheUnknownMode)
{
    EXPECT_EQ(doorEventStateText(QDoorEvent()), QStringLiteral("Unknown mode"));
}

TEST(DoorTexts, TranslatesOnlyTheStateCodeText)
{
    FakeContextTranslator translator("QObject");
    ASSERT_TRUE(translator.isInstalled());
    EXPECT_EQ(doorEventStateText(doorEvent(2, 40)), QStringLiteral("tr:Access granted"));
    // The service's text arrives as the service wrote it.
    EXPECT_EQ(doorEventStateText(doorEvent(2, 40, QStringLiteral("Granted"))), QStringLiteral("Granted"));
}

} // namespace
