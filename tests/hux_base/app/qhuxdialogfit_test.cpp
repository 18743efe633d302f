// The frame's dialogs as a user sees them: every shown label and check or radio button has the room
// its text needs (no text cut at an edge), on every page of the wizard, in About and in the profile
// dialog of both modes.

#include "guitestkit.h"
#include "app/connection/qconnectionaddress.h"
#include "app/connection/qconnectioneditwidget.h"
#include "app/qhux.h"
#include "app/qhuxwizard.h"
#include "windows/qwindowsettingsdialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

#include <memory>

namespace {

// The shown texts of window that do not fit their widget, as "objectName: text".
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    const auto report = [&cut](QWidget* widget, const QString& text, QSize need) {
        if (need.width() > widget->width() || need.height() > widget->height())
            cut << QStringLiteral("%1 (%2x%3 in %4x%5): %6")
                       .arg(widget->objectName())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(text.left(60));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QSize need = label->wordWrap() ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                                             : label->sizeHint();
        report(label, label->text(), need);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if ((qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) && button->isVisibleTo(window))
            report(button, button->text(), button->sizeHint());
    }
    return cut;
}

void settle(QWidget* window)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    window->repaint();
}

class DialogFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
    }
    void TearDown() override { hux.reset(); }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST_F(DialogFitTest, EveryPageOfTheWizard)
{
    QHuxWizard wizard(hux.get());
    wizard.show();
    for (int guard = 0; guard < 10; ++guard) {
        settle(&wizard);
        SCOPED_TRACE(wizard.currentId());
        EXPECT_EQ(cutTexts(&wizard), QStringList());
        if (wizard.currentId() == QHuxWizard::FinishPage)
            break;
        wizard.next();
    }
    EXPECT_EQ(wizard.currentId(), QHuxWizard::FinishPage);
}

TEST_F(DialogFitTest, AboutShowsTheWholeProductName)
{
    QAboutDialog about(hux.get());
    about.show();
    settle(&about);
    EXPECT_EQ(cutTexts(&about), QStringList());
}

TEST_F(DialogFitTest, TheProfileDialogInBothModes)
{
    QConnectionAddress server;
    server.m_id = "s";
    server.m_description = "Central server of the north building";
    server.setServerManager(true);
    for (bool edit : { true, false }) {
        SCOPED_TRACE(edit);
        QConnectionEditWidget dialog;
        dialog.setEditMode(edit);
        dialog.setAddress(server);
        dialog.show();
        settle(&dialog);
        EXPECT_EQ(cutTexts(&dialog), QStringList());
    }
}
