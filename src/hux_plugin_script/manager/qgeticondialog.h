#pragma once

#include <QtGui/QIcon>
#include <QtWidgets/QDialog>

#include <memory>

class IconManagerInterface;

namespace Ui {
class QGetIconDialogClass;
}

// The icon chooser of the script manager: one combo box entry per icon the icon service offers.
// Not hux_utils' dialog of the same name: the library's symbols are hidden, so the two never meet.
class QGetIconDialog : public QDialog
{
    Q_OBJECT

public:
    QGetIconDialog(IconManagerInterface* icons, QWidget* parent = nullptr);
    ~QGetIconDialog() override;

    Ui::QGetIconDialogClass* form() const { return m_ui.get(); }

    QIcon chosenIcon;
    QString chosenIconName;

public slots:
    void okPressed();

private:
    std::unique_ptr<Ui::QGetIconDialogClass> m_ui;
    IconManagerInterface* m_icons;
};
