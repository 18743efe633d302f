#pragma once

#include <QtWidgets/QWizard>

class CmdLineInterface;
class QCheckBox;
class QHux;
class QLabel;
class QLanguageComboBox;
class QLineEdit;
class QRadioButton;
class QWindowListWidget;

// The first-run wizard: administrator login (when the settings are protected), language,
// protection password, style, start-up windows and automatic connection. Accepting stores the
// choices and turns the wizard off for later starts.
class QHuxWizard : public QWizard
{
    Q_OBJECT

public:
    enum Page { LoginPage = 1, LanguagePage, AdminPage, StylePage, WindowsPage, FinishPage };

    QHuxWizard(QHux* app, QWidget* parent = nullptr);

    // "showWizard" of "wizardSettings" (true by default), or the parameter "wizard".
    static bool isWizardRequested(CmdLineInterface* cmdLine);
    static void setShowWizard(bool show);

    bool validateCurrentPage() override;

public slots:
    void setStyleSheetOn();
    void setStyleSheetOff();
    void saveWizardSettings();
    void enablePasswordControl(bool enable);
    void loginTextChanged();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The warning boxes of the refusals (tests answer them).
    virtual void warn(const QString& text);

private:
    void retranslate();
    void fitSubTitle();

    QHux* m_app = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLineEdit* m_loginEdit = nullptr;
    QLabel* m_loginWrong = nullptr;
    QLabel* m_languageLabel = nullptr;
    QLanguageComboBox* m_language = nullptr;
    QCheckBox* m_setPassword = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_styleLabel = nullptr;
    QRadioButton* m_huxStyle = nullptr;
    QRadioButton* m_windowsStyle = nullptr;
    QLabel* m_windowsLabel = nullptr;
    QWindowListWidget* m_windows = nullptr;
    QCheckBox* m_autoConnect = nullptr;
    QLabel* m_finished = nullptr;
};
