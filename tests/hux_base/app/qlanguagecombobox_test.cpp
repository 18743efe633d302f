#include "assertcapture.h"
#include "interfaces/ifapplanguage.h"
#include "messagecapture.h"
#include "app/qlanguagecombobox.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {

class FakeLanguage : public IfAppLanguage
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfAppLanguage, IfUnknownInterface>(this, iid, out);
    }
    QStringList languages() const override { return { "English", "Polski", "Deutsch" }; }
    bool setLanguage(const QString& name) override
    {
        calls << "set " + name;
        if (!languages().contains(name))
            return false;
        current = name;
        return true;
    }
    QString language() const override { return current; }
    void loadTranslations() override { calls << "load " + current; }
    QString current = "Polski";
    QStringList calls;
};

TEST(QLanguageComboBox, BindingSwitchesNothingThenEveryChoiceSwitchesAndReloads)
{
    FakeLanguage language;
    QLanguageComboBox box;
    QSignalSpy chosen(&box, &QLanguageComboBox::languageChosen);
    box.addItem("Before");
    box.setCurrentIndex(0);
    EXPECT_TRUE(language.calls.isEmpty());
    box.clear();
    box.setLanguage(&language);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), "Polski");
    EXPECT_TRUE(language.calls.isEmpty());
    EXPECT_EQ(chosen.count(), 0);

    box.setCurrentIndex(2);
    EXPECT_EQ(language.calls, (QStringList { "set Deutsch", "load Deutsch" }));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "Deutsch");

    // An unknown name: the warning, the previous language reloaded, the signal all the same.
    language.calls.clear();
    {
        QtMessageCapture messages;
        box.emitLanguageChosen("Klingon");
        EXPECT_EQ(messages.texts(), QStringList { "Warning: Cant load language file !" });
    }
    EXPECT_EQ(language.calls, (QStringList { "set Klingon", "load Deutsch" }));
    EXPECT_EQ(chosen.last().at(0).toString(), "Klingon");
}

TEST(QLanguageComboBox, NoLanguageServiceIsReported)
{
    QAssertCapture asserts;
    QLanguageComboBox box;
    box.setLanguage(nullptr);
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_EQ(box.count(), 0);
}

} // namespace
