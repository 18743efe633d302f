#pragma once

#include "services/qviewwidget.h"

class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QToolButton;
class QVBoxLayout;
class ViewFactoryInterface;

// What the two connection progress pages share: the branding logo, the current profile's
// description, the connection manager's messages and its settings-synchronisation progress, with
// the name and the message fading in.
class QConnectionProgressView : public QViewWidget
{
    Q_OBJECT

public:
    QLabel* connectionName() const { return m_name; }
    QLabel* connectionMessage() const { return m_message; }
    QLabel* logo() const { return m_logo; }
    QProgressBar* progressBar() const { return m_progress; }
    QPropertyAnimation* nameAnimation() const { return m_nameAnimation; }
    QPropertyAnimation* messageAnimation() const { return m_messageAnimation; }

public slots:
    void onAction(const QString& message);
    void onProgress(int percent);

protected:
    // begin: the page shown while connecting (top bar around the logo, close button).
    QConnectionProgressView(bool begin, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    QToolButton* m_closeButton = nullptr;

private:
    QGraphicsOpacityEffect* m_nameEffect = nullptr;
    QGraphicsOpacityEffect* m_messageEffect = nullptr;
    QPropertyAnimation* m_nameAnimation = nullptr;
    QPropertyAnimation* m_messageAnimation = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
};

// The page of the main window while a connection is being established.
class QConnectionBeginView : public QConnectionProgressView
{
    Q_OBJECT

public:
    QConnectionBeginView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QToolButton* closeButton() const { return m_closeButton; }

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

public slots:
    // Closes an established connection; while it is still being made, breaks it off.
    void closeConnection();
};

// The page of the main window while a connection is being closed.
class QConnectionEndView : public QConnectionProgressView
{
    Q_OBJECT

public:
    QConnectionEndView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
};
