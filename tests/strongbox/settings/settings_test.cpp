// kols.ini, the instance number, the registry base key, the processor choice and the registry store.
#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/cbasebuffer.h"
#include "base/cwrapstringw.h"
#include "files.h"
#include "settings/cfilestore.h"
#include "settings/cregstorage.h"
#include "settings/modulesettings.h"
#include "testutil.h"
#include "text.h"

using namespace strongbox;
using sbtest::TempDir;

TEST(ModuleSettings, DefaultsWithoutASettingsFile)
{
    TempDir dir;
    EXPECT_EQ(readSettingIn(dir.path(), "archive.file_size_mb", 32), 32);
    EXPECT_EQ(readSettingIn(dir.path(), "REC_QUEUE_SIZE", 1024), 1024);
    EXPECT_EQ(readSettingIn(dir.path(), "REC_QUEUE_LIMIT_KB", 262144), 262144);
    EXPECT_EQ(readSettingIn(dir.path(), "kols.instance", -1), -1);
    ASSERT_FALSE(archiveos::exists(archiveos::programFolder() + "/kols.ini"));
    EXPECT_EQ(readSetting("archive.file_size_mb", 32), 32) << "the test program's own folder";
    EXPECT_EQ(instanceNumberFor(dir.path()), 0);
}

TEST(ModuleSettings, ValuesAndInstanceClamping)
{
    TempDir dir;
    struct Case {
        const char* text;
        int instance;
    } cases[] = {{"7", 3}, {"-5", 0}, {"2", 2}, {"-1", 0}, {" 1 ", 1}};
    for (const Case& c : cases) {
        sbtest::writeFile(dir.file("kols.ini"), std::string("[KOLS]\r\nkols.instance=") + c.text +
                                                    "\r\nREC_QUEUE_SIZE=77\r\n[HARDWARE]\r\nforce_processor=2\r\n");
        EXPECT_EQ(instanceNumberFor(dir.path()), c.instance) << c.text;
    }
    EXPECT_EQ(readSettingIn(dir.path(), "rec_queue_size", 1024), 77) << "keys without case";
    EXPECT_EQ(readSettingIn(dir.path(), "force_processor", 5), 5) << "other groups do not count";
}

TEST(ModuleSettings, ProgramFolderNameChoosesTheInstance)
{
    TempDir dir;
    struct Case {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"arch_QUARTZHOLLOW3", "2 Software\\VESKO\\Lumivor-S\\2.2\n"},
        {"QUARTZHOLLOW2", "1 Software\\VESKO\\Lumivor-S\\2.1\n"},
        {"xQUARTZHOLLOW4", "3 Software\\VESKO\\Lumivor-S\\2.3\n"},
        {"arch_quartzhollow3", "0 Software\\VESKO\\Lumivor-S\\2.0\n"},
        {"QUARTZHOLLOW3x", "0 Software\\VESKO\\Lumivor-S\\2.0\n"},
    };
    for (const Case& c : cases) {
        std::string folder = dir.file(c.folder);
        ASSERT_TRUE(archiveos::createFolder(folder));
        ASSERT_EQ(sbtest::run("cp " + sbtest::quote(STRONGBOX_PROBE) + " " + sbtest::quote(folder + "/probe")).status, 0);
        auto r = sbtest::run(sbtest::quote(folder + "/probe") + " instance");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.expected) << c.folder;
    }
    sbtest::writeFile(dir.file("arch_QUARTZHOLLOW3/kols.ini"), "[KOLS]\nkols.instance=1\n");
    EXPECT_EQ(sbtest::run(sbtest::quote(dir.file("arch_QUARTZHOLLOW3/probe")) + " instance").out,
              "1 Software\\VESKO\\Lumivor-S\\2.1\n")
        << "the setting wins over the folder name";
}

TEST(ModuleSettings, ProcessorChoice)
{
    CpuFeatures sse2{true, true, true}, sse{true, true, false}, mmx{true, false, false}, none{};
    struct Case {
        int forced, maximum, detected;
        CpuFeatures cpu;
        int expected;
    } cases[] = {
        {0, 0, 0, sse2, 6}, {0, 5, 0, sse2, 5}, {2, 5, 0, sse2, 2}, {0, 0, 0, sse, 5},  {0, 0, 0, mmx, 2},
        {0, 0, 1, none, 1}, {0, 0, 9, sse2, 9}, {0, 0, 2, sse2, 2}, {0, 0, 3, sse2, 6}, {7, 7, 0, sse2, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseProcessor(c.forced, c.maximum, c.detected, c.cpu), c.expected)
            << c.forced << " " << c.maximum << " " << c.detected;
    TempDir dir;
    sbtest::writeFile(dir.file("kols.ini"), "[HARDWARE]\r\nforce_processor=3\r\nmax_processor=0\r\n");
    chooseProcessorTypeFor(dir.path());
    EXPECT_EQ(selectedProcessorType(), 3);
}

TEST(Crc, CheckValueOfTheMpeg2Variant)
{
    const char* text = "123456789";
    EXPECT_EQ(crc32Mpeg2(reinterpret_cast<const uint8_t*>(text), 9), 0x0376E6E7u);
}

namespace {
class RegistryFixture : public ::testing::Test {
protected:
    RegistryFixture()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
        selectRegistryBaseKeyFor(m_dir.path()); // instance 0
    }
    ~RegistryFixture() override
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string keyFile(const std::string& subkey)
    {
        return m_dir.path() + "/strongbox/Software/VESKO/Lumivor-S/2.0" + (subkey.empty() ? "" : "/" + subkey) +
               "/values";
    }
    TempDir m_dir;
    std::string m_old;
    bool m_hadOld = false;
};
} // namespace

TEST_F(RegistryFixture, KeysArePrivateFoldersUnderTheConfigHome)
{
    CRegStorage reg("bookmarks");
    EXPECT_EQ(reg.fullKey(), "Software\\VESKO\\Lumivor-S\\2.0\\bookmarks");
    ASSERT_TRUE(reg.WriteDword("a", 5));
    struct stat st{};
    ASSERT_EQ(stat(keyFile("bookmarks").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((m_dir.path() + "/strongbox").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(CFileStore::keyFolder("a\\..\\..\\b/./c"), m_dir.path() + "/strongbox/a/b/c") << "no way out of the root";

    EXPECT_EQ(reg.SetSubkey(u"other"), 1);
    EXPECT_EQ(reg.fullKey(), "Software\\VESKO\\Lumivor-S\\2.0\\other");
    uint32_t v = 0;
    EXPECT_FALSE(reg.ReadDword("a", &v)) << "another key";
    reg.SetSubkey(u"");
    EXPECT_EQ(reg.fullKey(), "Software\\VESKO\\Lumivor-S\\2.0");
}

TEST_F(RegistryFixture, TypedValuesAndTheirSizeRules)
{
    CRegStorage reg;
    IStorageWrite* w = &reg;
    ASSERT_TRUE(w->WriteDword("dw", 0xDEADBEEF));
    ASSERT_TRUE(w->WriteWord("w", 0x1234));
    ASSERT_TRUE(w->WriteQword("q", 0x0102030405060708ULL));
    ASSERT_TRUE(w->WriteDouble("d", 2.5));
    ASSERT_TRUE(w->WriteBool("b", 7));
    ASSERT_TRUE(w->WriteWString("s", u"Zażółć"));
    ASSERT_TRUE(w->WriteBytes("raw", "abc", 3));

    uint32_t dw = 0;
    uint16_t word = 0;
    uint64_t q = 0;
    double d = 0;
    int32_t b = 0;
    EXPECT_TRUE(reg.ReadDword("DW", &dw)) << "names without case";
    EXPECT_EQ(dw, 0xDEADBEEFu);
    EXPECT_FALSE(reg.ReadWord("dw", &word)) << "a 16-bit read of a 4-byte value";
    EXPECT_TRUE(reg.ReadWord("w", &word));
    EXPECT_EQ(word, 0x1234);
    EXPECT_TRUE(reg.ReadDword("w", &dw)) << "at most 4 bytes of any type";
    EXPECT_EQ(dw, 0x1234u);
    EXPECT_TRUE(reg.ReadQword("q", &q));
    EXPECT_EQ(q, 0x0102030405060708ULL);
    EXPECT_FALSE(reg.ReadDword("q", &dw));
    EXPECT_TRUE(reg.ReadDouble("d", &d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(reg.ReadBool("b", &b));
    EXPECT_EQ(b, 1);

    char text[64];
    EXPECT_FALSE(reg.ReadStringA("dw", text, sizeof text)) << "an 8-bit string read of a double word";
    ASSERT_TRUE(reg.ReadStringA("s", text, sizeof text));
    EXPECT_EQ(std::string(text), "Zażółć");
    EXPECT_FALSE(reg.ReadStringA("s", text, 5)) << "does not fit";
    char16_t* sys = nullptr;
    ASSERT_TRUE(reg.ReadSysString("s", &sys));
    EXPECT_EQ(std::u16string(sys), u"Zażółć");
    EXPECT_EQ(sbSysStringLen(sys), 6u);
    sbSysFreeString(sys);
    std::u16string target;
    CWrapStringW wrap(&target);
    ASSERT_TRUE(reg.ReadStringW("s", &wrap));
    EXPECT_EQ(target, u"Zażółć");
    ASSERT_TRUE(w->WriteStringW("s2", &wrap));
    ASSERT_TRUE(reg.ReadStringA("s2", text, sizeof text));
    EXPECT_EQ(std::string(text), "Zażółć");

    char raw[8] = {};
    uint32_t len = 99;
    EXPECT_TRUE(reg.ReadBytes("raw", raw, 8, &len));
    EXPECT_EQ(len, 3u);
    EXPECT_FALSE(reg.ReadBytes("raw", raw, 8, nullptr)) << "without a length the size must match";
    EXPECT_TRUE(reg.ReadBytes("raw", raw, 3, nullptr));
    len = 99;
    EXPECT_FALSE(reg.ReadBytes("raw", raw, 2, &len));
    EXPECT_EQ(len, 0u);
    EXPECT_FALSE(reg.ReadBytes("missing", raw, 2, &len));

    CBaseBuffer buf;
    ASSERT_TRUE(reg.ReadBuffer("raw", &buf));
    EXPECT_EQ(buf.size(), 3u);
    EXPECT_EQ(buf.data()[2], 'c');
    ASSERT_TRUE(w->WriteBuffer("raw2", &buf));
    EXPECT_TRUE(reg.ReadBytes("raw2", raw, 3, nullptr));

    char name[16];
    EXPECT_TRUE(reg.ValueName(0, name, sizeof name));
    EXPECT_STREQ(name, "dw");
    EXPECT_FALSE(reg.ValueName(100, name, sizeof name));
    EXPECT_TRUE(reg.DeleteValue("DW"));
    EXPECT_FALSE(reg.DeleteValue("dw"));
    EXPECT_FALSE(reg.ReadDword("dw", &dw));
    EXPECT_TRUE(reg.ValueName(0, name, sizeof name));
    EXPECT_STREQ(name, "w");
}

TEST_F(RegistryFixture, StringsStayOneLine)
{
    CRegStorage reg;
    ASSERT_TRUE(reg.WriteStringA("a\r\nb", "x\r\ny"));
    char text[16];
    ASSERT_TRUE(reg.ReadStringA("a  b", text, sizeof text));
    EXPECT_STREQ(text, "x  y");
}

TEST_F(RegistryFixture, GuardedValueIsScrambledWithACrc)
{
    CRegStorage reg;
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(reg.WriteGuarded("g", data, 10));
    uint8_t stored[32];
    uint32_t len = 0;
    ASSERT_TRUE(reg.ReadBytes("g", stored, sizeof stored, &len));
    EXPECT_EQ(len, 14u);
    EXPECT_NE(std::memcmp(stored, data, 10), 0) << "scrambled";
    uint8_t back[10] = {};
    ASSERT_TRUE(reg.ReadGuarded("g", back, 10, &len));
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(std::memcmp(back, data, 10), 0);
    uint8_t small[9];
    EXPECT_FALSE(reg.ReadGuarded("g", small, 9, &len)) << "more than buffer size + 4 bytes";
    for (int i = 0; i < 14; ++i) {
        uint8_t copy[14];
        std::memcpy(copy, stored, 14);
        copy[i] ^= 0x01;
        ASSERT_TRUE(reg.WriteBytes("bad", copy, 14));
        EXPECT_FALSE(reg.ReadGuarded("bad", back, 10, &len)) << "byte " << i;
    }
    ASSERT_TRUE(reg.WriteBytes("short", "abc", 3));
    EXPECT_FALSE(reg.ReadGuarded("short", back, 10, &len));
    ASSERT_TRUE(reg.WriteGuarded("empty", nullptr, 0));
    EXPECT_TRUE(reg.ReadGuarded("empty", back, 10, &len));
    EXPECT_EQ(len, 0u);
}

TEST_F(RegistryFixture, QueryInterfaceGivesBothTables)
{
    auto* reg = new CRegStorage;
    reg->m_base.m_owned = 1;
    reg->AddRef();
    void* out = nullptr;
    ASSERT_EQ(reg->QueryInterface(IID_IStorageWrite, &out), S_OK);
    auto* w = static_cast<IStorageWrite*>(out);
    EXPECT_EQ(static_cast<void*>(w), static_cast<void*>(static_cast<IStorageWrite*>(reg)));
    ASSERT_EQ(w->QueryInterface(IID_IStorageRead, &out), S_OK);
    EXPECT_EQ(out, static_cast<IStorageRead*>(reg));
    EXPECT_EQ(reg->QueryInterface(IID_IFrame, &out), E_NOINTERFACE);
    EXPECT_EQ(reg->QueryInterface(IID_IStorageRead, nullptr), E_POINTER);
    EXPECT_EQ(w->Release(), 2u);
    EXPECT_EQ(reg->Release(), 1u);
    EXPECT_EQ(reg->Release(), 0u); // destroyed through the second table's release as well
}

TEST_F(RegistryFixture, ManyChangesCompactAndAnotherStoreSeesTheLatest)
{
    CRegStorage reg("k");
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(reg.WriteDword(("v" + std::to_string(i % 10)).c_str(), uint32_t(i)));
    ASSERT_TRUE(reg.DeleteValue("v3"));
    std::string text = sbtest::readFile(keyFile("k"));
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 100) << "compacted";
    CRegStorage other("k");
    uint32_t v = 0;
    ASSERT_TRUE(other.ReadDword("v9", &v));
    EXPECT_EQ(v, 499u);
    EXPECT_FALSE(other.ReadDword("v3", &v));
    ASSERT_TRUE(other.WriteDword("v9", 1));
    ASSERT_TRUE(reg.ReadDword("v9", &v));
    EXPECT_EQ(v, 1u) << "a store sees the other's change";
}

TEST_F(RegistryFixture, OneProcessReadsWhatAnotherWrote)
{
    auto probe = std::string(sbtest::quote(STRONGBOX_PROBE));
    ASSERT_EQ(sbtest::run(probe + " regwrite shared greeting 'hello there'").status, 0);
    CRegStorage reg("shared");
    char text[64];
    ASSERT_TRUE(reg.ReadStringA("greeting", text, sizeof text));
    EXPECT_STREQ(text, "hello there");
    ASSERT_TRUE(reg.WriteStringA("answer", "42"));
    auto r = sbtest::run(probe + " regread shared answer");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "42\n");
}

TEST(FileStoreJournal, TornAndForeignLinesAreIgnored)
{
    std::map<std::string, CFileStore::Value> values;
    uint64_t order = 0;
    std::string text = "strongbox-values 1\n" + CFileStore::lineForSet("A", 4, std::string("\x01\0\0\0", 4)) +
                       "S x 41 00\nS 1 4g 00\nD zz\n" + CFileStore::lineForSet("b", 1, "x") +
                       CFileStore::lineForRemove("a") + "S 1 63 7";
    size_t used = CFileStore::apply(text, values, order);
    EXPECT_EQ(used, text.size() - 8) << "the unterminated line is left for later";
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values.begin()->second.name, "b");
}
