#include "requiretool.h"
#include "assertcapture.h"
#include "app/qcorelanguage.h"
#include "app/qcoresettingsmanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const Context = "LanguageTest";

QString lrelease()
{
    QString found = QStandardPaths::findExecutable("lrelease", { "/usr/lib/qt5/bin" });
    if (found.isEmpty())
        found = QStandardPaths::findExecutable("lrelease");
    return found;
}

QString translate(const char* text) { return QCoreApplication::translate(Context, text); }

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(m_settingsDir.isValid());
        m_settings.setRoot(m_settingsDir.path());
        ASSERT_NE(m_settings.coreSettings(), nullptr);
    }

    // Compiles one translation of "Hello" into <program>/lang/<file>.qm with lrelease.
    void makeTranslation(const QString& file, const QString& language, const QString& hello)
    {
        const QString tool = lrelease();
        if (tool.isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "lrelease is not installed (Debian package qttools5-dev-tools)";
        ASSERT_TRUE(QDir().mkpath(langFolder()));
        const QString ts = m_program.filePath(file + ".ts");
        QFile source(ts);
        ASSERT_TRUE(source.open(QFile::WriteOnly));
        source.write(QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                             "<TS version=\"2.1\" language=\"%1\"><context><name>%2</name>"
                             "<message><source>Hello</source><translation>%3</translation></message>"
                             "</context></TS>\n")
                         .arg(language, QString::fromLatin1(Context), hello)
                         .toUtf8());
        source.close();
        QProcess process;
        process.start(tool, { "-silent", ts, "-qm", langFolder() + file + ".qm" });
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(langFolder() + file + ".qm"));
    }

    QString langFolder() const { return m_program.path() + "/lang/"; }

    void storeCode(const QString& code)
    {
        m_settings.coreSettings()->setValue("language", code);
        m_settings.coreSettings()->sync();
    }

    QString storedCode() const
    {
        QSettings file(m_settingsDir.filePath("core/core.ini"), QSettings::IniFormat);
        return file.value("core/language").toString();
    }

    QTemporaryDir m_program;
    QTemporaryDir m_settingsDir;
    QCoreSettingsManager m_settings;
};

TEST_F(LanguageTest, TableInNameOrder)
{
    QCoreLanguage language(m_program.path());
    EXPECT_EQ(language.languages(),
        QStringList({ "Deutsch", "English (US)", "Italiano", "Polski", QString::fromUtf8("Русский"),
            QString::fromUtf8("中文") }));
    EXPECT_TRUE(language.language().isEmpty());
    EXPECT_EQ(language.translationsFolder(), QDir::cleanPath(m_program.path()) + "/lang/");
    IfAppLanguage* found = nullptr;
    ASSERT_TRUE(language.query(&found));
    EXPECT_EQ(found, &language);
}

TEST_F(LanguageTest, WithoutAStoredCodeTheProgramIsInEnglish)
{
    QCoreLanguage language(m_program.path());
    EXPECT_TRUE(language.init(m_settings.coreSettings()));
    EXPECT_EQ(language.language(), "English (US)");
    EXPECT_FALSE(language.isProgramTranslated());
}

TEST_F(LanguageTest, ChoosingByNameOrCodeStoresTheCode)
{
    QCoreLanguage language(m_program.path());
    ASSERT_TRUE(language.init(m_settings.coreSettings()));
    for (const char* choice : { "Polski", "pl" }) {
        SCOPED_TRACE(choice);
        storeCode("en");
        EXPECT_TRUE(language.setLanguage(choice));
        EXPECT_EQ(language.language(), "Polski");
        EXPECT_EQ(storedCode(), "pl");
    }
    for (const char* unknown : { "Klingon", "", "polski", "PL", "English" }) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(language.setLanguage(unknown));
        EXPECT_EQ(language.language(), "Polski");
        EXPECT_EQ(storedCode(), "pl");
    }
    // The choice takes effect at the next start: nothing is loaded now.
    EXPECT_FALSE(language.isProgramTranslated());
}

TEST_F(LanguageTest, StoredCodeLoadsItsTranslationsAtTheNextStart)
{
    makeTranslation("hux_zh", "zh_CN", QString::fromUtf8("你好"));
    makeTranslation("qt_zh", "zh_CN", QString::fromUtf8("你好 (Qt)"));
    makeTranslation("hux_pl", "pl_PL", "Dzień dobry");
    storeCode("zh");
    {
        QCoreLanguage language(m_program.path());
        EXPECT_EQ(translate("Hello"), "Hello");
        ASSERT_TRUE(language.init(m_settings.coreSettings()));
        EXPECT_EQ(language.language(), QString::fromUtf8("中文"));
        EXPECT_TRUE(language.isToolkitTranslated());
        EXPECT_TRUE(language.isProgramTranslated());
        const QString hello = translate("Hello");
        EXPECT_TRUE(hello == QString::fromUtf8("你好") || hello == QString::fromUtf8("你好 (Qt)"))
            << hello.toStdString();
        // Chosen now, loaded at the next start.
        EXPECT_TRUE(language.setLanguage("pl"));
        EXPECT_NE(translate("Hello"), "Dzień dobry");
    }
    // The translators leave the application with the object.
    EXPECT_EQ(translate("Hello"), "Hello");

    QCoreLanguage next(m_program.path());
    ASSERT_TRUE(next.init(m_settings.coreSettings()));
    EXPECT_EQ(next.language(), "Polski");
    EXPECT_EQ(translate("Hello"), "Dzień dobry");
    EXPECT_FALSE(next.isToolkitTranslated());
}

TEST_F(LanguageTest, OnlyTheExactFilesOfTheCodeAreLoaded)
{
    // QTranslator alone would fall back from hux_de to hux.qm.
    makeTranslation("hux", "de_DE", "Hallo (fallback)");
    storeCode("de");
    QCoreLanguage language(m_program.path());
    ASSERT_TRUE(language.init(m_settings.coreSettings()));
    EXPECT_EQ(language.language(), "Deutsch");
    EXPECT_FALSE(language.isProgramTranslated());
    EXPECT_EQ(translate("Hello"), "Hello");
}

TEST_F(LanguageTest, UnknownStoredCodeLeavesTheProgramUntranslated)
{
    makeTranslation("hux_xx", "de_DE", "Hallo");
    for (const char* code : { "xx", "../xx", "" }) {
        SCOPED_TRACE(code);
        storeCode(code);
        QCoreLanguage language(m_program.path());
        EXPECT_FALSE(language.init(m_settings.coreSettings()));
        EXPECT_TRUE(language.language().isEmpty());
        EXPECT_FALSE(language.isProgramTranslated());
        EXPECT_EQ(translate("Hello"), "Hello");
    }
}

// A known choice made before the settings are known is taken, and stored when they are.
TEST_F(LanguageTest, ChoosingBeforeInitIsStoredByInit)
{
    storeCode("de");
    QCoreLanguage language(m_program.path());
    EXPECT_FALSE(language.setLanguage("Klingon"));
    EXPECT_TRUE(language.language().isEmpty());
    EXPECT_TRUE(language.setLanguage("Polski"));
    EXPECT_EQ(language.language(), "Polski");
    EXPECT_EQ(storedCode(), "de");
    ASSERT_TRUE(language.init(m_settings.coreSettings()));
    EXPECT_EQ(language.language(), "Polski");
    EXPECT_EQ(storedCode(), "pl");

    // Without settings at all the choice still holds for this run.
    QCoreLanguage unsaved(m_program.path());
    EXPECT_TRUE(unsaved.setLanguage("it"));
    EXPECT_TRUE(unsaved.init(nullptr));
    EXPECT_EQ(unsaved.language(), "Italiano");
}

TEST(LanguageNoSettingsTest, TranslationsFolderDefaultsToTheProgramsFolder)
{
    // The program's own folder by default.
    QCoreLanguage installed;
    EXPECT_EQ(installed.translationsFolder(), QCoreApplication::applicationDirPath() + "/lang/");
}

} // namespace
