#pragma once

#include "bookmark/qbookmarkrecords.h"
#include "dialogs/qscheduleritemconfigview.h"

class QDialogButtonBox;
class QLineEdit;
class QToolButton;
class QXmlComboBox;

// The recording server's scheduler action that adds a bookmark: the camera and the text (which may
// hold event parameters such as %Name%), read from and stored on the server's scheduler object.
class QBookmarkSchedulerActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QBookmarkSchedulerActionConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);

    void load() override;
    // Fills the form from an answer of the scheduler object.
    void showAction(const QBookmarkGetSchedulerActionRes& res);

    QXmlComboBox* cameraBox() const { return m_camera; }
    QLineEdit* textEdit() const { return m_text; }
    QToolButton* paramButton() const { return m_param; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void insertParam();

private:
    void logLine(const QString& text) const;

    QXmlComboBox* m_camera = nullptr;
    QLineEdit* m_text = nullptr;
    QToolButton* m_param = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
