#pragma once

#include <QtWidgets/QDialog>

class IconManagerInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Lets the operator choose an object's icon among the icon manager's selectable names: those of
// the object's group unless all are asked for, or none ("Restore default").
class QGetIconDialog : public QDialog
{
    Q_OBJECT

public:
    // iconName: the current icon; the part before its first "." is the group offered.
    QGetIconDialog(IconManagerInterface* icons, QWidget* parent = nullptr, const QString& iconName = QString());

    QString iconName() const { return m_result; }
    QComboBox* comboBox() const { return m_comboBox; }
    QCheckBox* showAllIcons() const { return m_showAllIcons; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* restoreDefaultButton() const { return m_restoreDefaultButton; }

private slots:
    void updateIconList();
    void okPressed();
    void restoreDefaultPressed();

private:
    void setupUi();

    QString m_result;
    QString m_prefix;
    IconManagerInterface* m_icons;
    QComboBox* m_comboBox = nullptr;
    QCheckBox* m_showAllIcons = nullptr;
    QLabel* m_descLabel = nullptr;
    QPushButton* m_restoreDefaultButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
