// Status texts and frames across the storage library boundary, on real engine frames.

#include "assertcapture.h"
#include "cframeallocatorwrapper.h"
#include "cframewrapper.h"
#include "fakestrongboxhost.h"
#include "qkolsutils.h"
#include "qmediaframeallocator.h"
#include "texts/qtimestamp.h"

#include <QtCore/QTextCodec>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace strongbox;

namespace {

class ConversionsTest : public ::testing::Test
{
protected:
    void TearDown() override { setArchiveTextCodec(nullptr); }

    QIfPtr<IfFrame> textFrame(const QString& text)
    {
        IfFrame* frame = nullptr;
        EXPECT_TRUE(m_engine.allocateText(&frame, text));
        frame->meta()->setTime(1750000000000);
        return QIfPtr<IfFrame>::adopt(frame);
    }
    QString textOf(IfFrame* frame)
    {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(frame->data()));
    }

    QMediaFrameAllocator m_engine;
    CFrameAllocatorWrapper m_allocator { &m_engine };
};

TEST_F(ConversionsTest, StatusTexts)
{
    const struct
    {
        int status;
        const char* text;
    } cases[] = {
        { -2, "Archive not exists." },
        { -3, "Operation canceled." },
        { -4, "Archive index actualization failed." },
        { -5, "Archive is in use. Only one process can open archive for write." },
        { -6, "Archive index broken." },
        { -7, "Archive is closed." },
        { -8, "Archive is already open." },
        { -9, "Archive is empty." },
        { -10, "Unknown error." },
        { -11, "Operation allowed only for preallocated archives." },
        { 0, "Unknown error." },
        { 1, "Unknown error." },
        { -12, "Unknown error." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(archiveErrorText(c.status), QString::fromLatin1(c.text)) << c.status;
    errno = ENOENT;
    const QString expected = QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_EQ(lastSystemErrorText(), expected);
    errno = EACCES;
    EXPECT_EQ(archiveErrorText(-1), QStringLiteral("System error: ") + QString::fromLocal8Bit(std::strerror(EACCES)));
    errno = 0;
    EXPECT_EQ(lastSystemErrorText(), QString());
}

TEST_F(ConversionsTest, TextFrameBecomes104BytesAndBackWithoutTouchingItsInput)
{
    QIfPtr<IfFrame> in = textFrame(QStringLiteral("abc"));
    const QByteArray before(reinterpret_cast<const char*>(in->data()), in->size());
    IFrame* library = nullptr;
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    ASSERT_EQ(library->Size(), 104);
    const QByteArray bytes(reinterpret_cast<const char*>(library->Data()), 104);
    EXPECT_EQ(bytes, QByteArray(4, '\0') + QByteArray("abc") + QByteArray(97, '\0'));
    EXPECT_EQ(library->Meta()->FrameType(), FrameText);
    EXPECT_EQ(library->Meta()->Codec(), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(in->data()), in->size()), before);

    IfFrame* back = nullptr;
    ASSERT_TRUE(fromArchiveFrame(&m_engine, library, &back));
    EXPECT_NE(back, in.get());
    EXPECT_EQ(back->meta()->codec(), IfFrame::VideoText);
    EXPECT_EQ(back->meta()->frameType(), 1);
    EXPECT_EQ(back->meta()->time(), 1750000000000);
    EXPECT_EQ(textOf(back), QStringLiteral("abc"));
    back->release();
    library->Release();

    // The alternative text kind (flag 0x8) stays that kind.
    in->meta()->setFlags(0x8);
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_EQ(library->Meta()->FrameType(), FrameTextAlt);
    library->Release();
}

TEST_F(ConversionsTest, LongTextsAreCutAt99Bytes)
{
    const QString text(150, QLatin1Char('x'));
    QIfPtr<IfFrame> in = textFrame(text);
    IFrame* library = nullptr;
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_EQ(qstrnlen(reinterpret_cast<const char*>(library->Data()) + 4, 100), 99u);
    EXPECT_EQ(library->Data()[103], 0);
    IfFrame* back = nullptr;
    ASSERT_TRUE(fromArchiveFrame(&m_engine, library, &back));
    EXPECT_EQ(textOf(back), QString(99, QLatin1Char('x')));
    back->release();
    library->Release();
}

TEST_F(ConversionsTest, PolishTextRoundTripsInOneCodec)
{
    const QString text = QString::fromUtf8("zażółć");
    QIfPtr<IfFrame> in = textFrame(text);
    IFrame* library = nullptr;
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    // Windows-1250 by default: one byte each.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(library->Data()) + 4), QByteArray("za\xbf\xf3\xb3\xe6"));
    IfFrame* back = nullptr;
    ASSERT_TRUE(fromArchiveFrame(&m_engine, library, &back));
    EXPECT_EQ(textOf(back), text);
    back->release();
    library->Release();

    setArchiveTextCodec(QTextCodec::codecForName("UTF-8"));
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(library->Data()) + 4), text.toUtf8());
    ASSERT_TRUE(fromArchiveFrame(&m_engine, library, &back));
    EXPECT_EQ(textOf(back), text);
    back->release();
    library->Release();
}

TEST_F(ConversionsTest, ShortTextFramesAreRefused)
{
    IfFrame* raw = nullptr;
    ASSERT_TRUE(m_engine.allocate(2, &raw));
    QIfPtr<IfFrame> in = QIfPtr<IfFrame>::adopt(raw);
    in->meta()->setCodec(IfFrame::VideoText);
    IFrame* library = nullptr;
    EXPECT_FALSE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_EQ(library, nullptr);
    in->setSize(1);
    QAssertCapture capture;
    EXPECT_FALSE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(in->size() > 1)")));
    EXPECT_FALSE(toArchiveFrame(&m_allocator, nullptr, &library));
    EXPECT_FALSE(toArchiveFrame(&m_allocator, in.get(), nullptr));
}

TEST_F(ConversionsTest, WrappedEngineFrameComesBackItself)
{
    IfFrame* raw = nullptr;
    ASSERT_TRUE(m_engine.allocate(500, &raw));
    QIfPtr<IfFrame> in = QIfPtr<IfFrame>::adopt(raw);
    in->meta()->setCodec(IfFrame::VideoH264);
    IFrame* library = nullptr;
    ASSERT_TRUE(toArchiveFrame(&m_allocator, in.get(), &library));
    EXPECT_EQ(library->Data(), in->data());
    EXPECT_EQ(in->refCount(), 2);
    IfFrame* back = nullptr;
    ASSERT_TRUE(fromArchiveFrame(&m_engine, library, &back));
    EXPECT_EQ(back, in.get());
    library->Release();
    EXPECT_EQ(in->refCount(), 2); // ours and the one handed back
    back->release();
}

TEST_F(ConversionsTest, PlainLibraryFramesAreCopied)
{
    FakeSbFrameAllocator host;
    IFrame* plain = host.Allocate(10);
    std::memcpy(plain->Data(), "0123456789", 10);
    plain->Meta()->SetType(5, FramePredicted);
    plain->Meta()->SetTime(QTimestamp::toWindowsTime(1600000000000));
    plain->Raw()->SetPlanePitch(0, 1920);
    IfFrame* back = nullptr;
    ASSERT_TRUE(fromArchiveFrame(&m_engine, plain, &back));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(back->data()), back->size()), QByteArray("0123456789"));
    EXPECT_EQ(back->meta()->codec(), 5);
    EXPECT_EQ(back->meta()->frameType(), 2);
    EXPECT_EQ(back->meta()->time(), 1600000000000);
    EXPECT_EQ(back->raw()->stride(0), 1920);
    EXPECT_EQ(back->refCount(), 1);
    back->release();

    // A library text frame of its own (no terminator within its size) is read up to its size.
    IFrame* text = host.Allocate(8);
    std::memcpy(text->Data(), "\0\0\0\0wxyz", 8);
    text->Meta()->SetType(0, FrameText);
    ASSERT_TRUE(fromArchiveFrame(&m_engine, text, &back));
    EXPECT_EQ(textOf(back), QStringLiteral("wxyz"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(text->Data()), 8), QByteArray("\0\0\0\0wxyz", 8));
    back->release();

    IFrame* tiny = host.Allocate(4);
    tiny->Meta()->SetType(0, FrameTextAlt);
    QAssertCapture capture;
    EXPECT_FALSE(fromArchiveFrame(&m_engine, tiny, &back));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(in->Size() > 4)")));
    EXPECT_FALSE(fromArchiveFrame(nullptr, plain, &back));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(allocator)")));
    EXPECT_FALSE(fromArchiveFrame(&m_engine, nullptr, &back));
    EXPECT_FALSE(isArchiveTextFrame(plain));
    EXPECT_TRUE(isArchiveTextFrame(tiny));
    EXPECT_FALSE(isArchiveTextFrame(nullptr));
    tiny->Release();
    text->Release();
    plain->Release();
}

} // namespace
