#include "widgets/qconfigheaderlabel.h"
#include "widgets/qformwidgets.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// A dialog whose OK may refuse, as the configuration dialogs' do on a missing field.
class RefusingDialog : public QDialog
{
public:
    void accept() override
    {
        ++accepts;
        if (allow)
            QDialog::accept();
    }
    bool allow = false;
    int accepts = 0;
};

} // namespace

// The buttons reach the dialog's own accept(), so a dialog that refuses its OK stays open.
TEST(FormWidgets, OkAndCancelReachTheDialogsOwnSlots)
{
    RefusingDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QDialogButtonBox* buttons = addOkCancelButtons(&dialog, layout);
    EXPECT_EQ(buttons->objectName(), QStringLiteral("buttonBox"));
    EXPECT_EQ(layout->indexOf(buttons), 0);
    dialog.setResult(-1);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.accepts, 1);
    EXPECT_EQ(dialog.result(), -1) << "refused: neither accepted nor rejected";
    dialog.allow = true;
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.accepts, 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.accepts, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(FormWidgets, NamedWidgetsInTheirParentAndRow)
{
    QWidget parent;
    auto* row = new QHBoxLayout(&parent);
    QPushButton* first = addIconButton(row, QStringLiteral("Add"), "addButton", ":/icons/add.png", &parent);
    QPushButton* second = makeIconButton(QStringLiteral("Edit"), "editButton", ":/icons/edit.png", &parent);
    EXPECT_EQ(parent.findChild<QPushButton*>(QStringLiteral("addButton")), first);
    EXPECT_EQ(first->text(), QStringLiteral("Add"));
    EXPECT_EQ(row->indexOf(first), 0);
    EXPECT_EQ(second->parent(), &parent);
    EXPECT_EQ(row->indexOf(second), -1) << "made, not placed";
    QSpinBox* port = makePortSpinBox("portSpinBox", 7094, &parent);
    EXPECT_EQ(port->objectName(), QStringLiteral("portSpinBox"));
    EXPECT_EQ(port->minimum(), 1);
    EXPECT_EQ(port->maximum(), 65535);
    EXPECT_EQ(port->value(), 7094);
    QLabel* label = makeNamedLabel(QStringLiteral("Name:"), "nameLabel", &parent);
    EXPECT_EQ(parent.findChild<QLabel*>(QStringLiteral("nameLabel")), label);
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(makeNamedLineEdit("nameLineEdit", &parent)->objectName(), QStringLiteral("nameLineEdit"));
    QLabel* header
        = makeTallConfigHeaderLabel(QStringLiteral("Troubles"), QStringLiteral("configLabel_2"), &parent);
    EXPECT_EQ(header->minimumHeight(), 40);
    EXPECT_EQ(header->margin(), 10);
    EXPECT_EQ(header->objectName(), QStringLiteral("configLabel_2"));
}
