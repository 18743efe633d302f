#pragma once

#include "qscheduleritemconfigview.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QXmlComboBox;
class ViewFactoryInterface;

// The item dialogs of the message and sound actions. Load reads the item by Get; OK writes it by Set
// and closes only when the Set succeeded, so that a refused Set keeps what the operator typed.
class QSchedulerMessageActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerMessageActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    void load() override;

    QPlainTextEdit* messageEdit() const { return m_messageEdit; }
    QXmlComboBox* actionBox() const { return m_comboBox; }

public slots:
    void configureAction();
    void insertMessageParam();

private:
    QPlainTextEdit* m_messageEdit;
    QXmlComboBox* m_comboBox;
};

class QSchedulerPlaySoundActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerPlaySoundActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    void load() override;

    QLineEdit* mediaSourceEdit() const { return m_mediaSourceEdit; }
    QToolButton* fileButton() const { return m_toolButton; }

public slots:
    void configureAction();
    void getFilePath();

private:
    QLineEdit* m_mediaSourceEdit;
    QToolButton* m_toolButton;
};
