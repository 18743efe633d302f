#include "stubviewmanager.h"
#include "dialogs/qviewhostdialog.h"

#include "fakehux.h"
#include "assertcapture.h"
#include "interfaces/viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>

#include <algorithm>

namespace {

// A view that joins the dialog's Ok/Apply when its name asks for it; counts its applies.
class TestView : public QWidget
{
public:
    TestView(QWidget* parent, const QString& name, const QContextData& context) : QWidget(parent), context(context)
    {
        if (name.startsWith(QLatin1String("Applying"))) {
            parent->setProperty("applyButton", true);
            QObject::connect(static_cast<QViewHostDialog*>(parent), &QViewHostDialog::apply, this, [this] { ++applies; });
        }
        const QSize size = name.endsWith(QLatin1String(".huge")) ? QSize(2000, 2000) : QSize(100, 100);
        setMinimumSize(size);
        resize(size);
    }
    QContextData context;
    int applies = 0;
};

class TestViews : public StubViewManager
{
public:
    bool hasFactory(const QString&) override { return true; }
    QWidget* createView(QWidget* parent, const QString& name, LocalSettingsInterface* local,
                        GlobalSettingsInterface* global, const QContextData& context) override
    {
        EXPECT_EQ(local, nullptr);
        EXPECT_EQ(global, nullptr);
        if (name.startsWith(QLatin1String("Missing")))
            return nullptr;
        return new TestView(parent, name, context);
    }
};

QList<QDialogButtonBox::StandardButton> buttonsOf(QViewHostDialog& d)
{
    QList<QDialogButtonBox::StandardButton> out;
    for (QAbstractButton* b : d.buttonBox()->buttons())
        out << d.buttonBox()->standardButton(b);
    std::sort(out.begin(), out.end());
    return out;
}

class ViewHostDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { hux.viewManager = &views; }
    TestViews views;
    FakeHux hux;
};

} // namespace

TEST_F(ViewHostDialogTest, ButtonsFollowTheViewAndTheFullButtonsFlag)
{
    using B = QDialogButtonBox;
    struct Case
    {
        const char* view;
        bool full;
        QList<B::StandardButton> buttons;
        bool boxShown;
    };
    const Case cases[] = {
        { "Plain", true, { B::Close }, true },
        { "Plain", false, { B::Close }, false },
        { "Applying", true, { B::Ok, B::Apply, B::Cancel }, true },
        { "Applying", false, { B::Ok, B::Cancel }, true },
        { "Missing", true, { B::Close }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + (c.full ? " full" : ""));
        QViewHostDialog dialog(QString::fromLatin1(c.view), QStringLiteral("Title"), &hux, nullptr, {}, c.full);
        QList<B::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(buttonsOf(dialog), expected);
        EXPECT_EQ(!dialog.buttonBox()->isHidden(), c.boxShown);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Title"));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    }
}

TEST_F(ViewHostDialogTest, TheViewGetsTheDialogContextAndApplyRunsBeforeOk)
{
    QContextData base;
    base.insert(QStringLiteral("oneCamera"), true);
    base.insert(QStringLiteral("window"), QStringLiteral("window.n4"));
    QViewHostDialog dialog(QStringLiteral("Applying.x"), QStringLiteral("T"), &hux, nullptr, base, true);
    auto* view = static_cast<TestView*>(dialog.view());
    EXPECT_EQ(view->context.value(QStringLiteral("window")).toString(), QStringLiteral("window1"));
    EXPECT_EQ(view->context.value(QStringLiteral("winnum")).toInt(), 0);
    EXPECT_EQ(view->context.value(QStringLiteral("archmode")).toInt(), 0);
    EXPECT_EQ(view->context.value(QStringLiteral("archnum")).toInt(), 0);
    EXPECT_TRUE(view->context.value(QStringLiteral("oneCamera")).toBool());
    EXPECT_EQ(view->parentWidget(), dialog.scrollArea()->widget());

    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.clicked(dialog.buttonBox()->button(QDialogButtonBox::Apply));
    EXPECT_EQ(view->applies, 1);
    EXPECT_EQ(finished.count(), 0) << "Apply keeps the dialog open";
    dialog.clicked(dialog.buttonBox()->button(QDialogButtonBox::Cancel));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(view->applies, 1) << "Cancel only closes";

    QViewHostDialog again(QStringLiteral("Applying.y"), QStringLiteral("T"), &hux, nullptr, {}, true);
    QSignalSpy done(&again, &QDialog::finished);
    again.clicked(again.buttonBox()->button(QDialogButtonBox::Ok));
    EXPECT_EQ(static_cast<TestView*>(again.view())->applies, 1);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), int(QDialog::Accepted));
}

TEST_F(ViewHostDialogTest, SizeIsCappedAndLargeViewsScroll)
{
    QViewHostDialog small(QStringLiteral("Plain"), QStringLiteral("T"), &hux);
    EXPECT_EQ(small.size(), QSize(521, 358));
    QViewHostDialog huge(QStringLiteral("Plain.huge"), QStringLiteral("T"), &hux);
    EXPECT_EQ(huge.size(), QSize(1024, 768));
    huge.show();
    QApplication::processEvents();
    EXPECT_TRUE(huge.scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(huge.scrollArea()->horizontalScrollBar()->isVisible());
}

TEST_F(ViewHostDialogTest, AMissingViewOrAppShowsTheErrorLabel)
{
    QAssertCapture asserts;
    QViewHostDialog missing(QStringLiteral("Missing"), QStringLiteral("T"), &hux);
    auto* label = qobject_cast<QLabel*>(missing.view());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(),
              QStringLiteral("Error displaying view ! This view is not supported in this application version."));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_view)")));
    QViewHostDialog orphan(QStringLiteral("Plain"), QStringLiteral("T"), nullptr);
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_app)")));
    EXPECT_TRUE(qobject_cast<QLabel*>(orphan.view()));

    QTabWidgetEx tabs;
    tabs.addTab(new QWidget, QStringLiteral("a"));
    tabs.tabBar()->hide();
    EXPECT_TRUE(tabs.tabBar()->isHidden());
}
