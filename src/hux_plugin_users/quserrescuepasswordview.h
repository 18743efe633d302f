#pragma once

// The view that sets or clears the configuration protection password of the engine object its
// view name names ("UserRescuePasswordView.<object>"). The object is looked up at each use.

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QPushButton;

class QUserRescuePasswordView : public QWidget
{
    Q_OBJECT

public:
    QUserRescuePasswordView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QString objectName() const { return m_objectName; }
    QPushButton* passwordButton() const { return m_button; }

public slots:
    void applyChanges();

private:
    HuxInterface* m_app = nullptr;
    QString m_objectName;
    QPushButton* m_button = nullptr;
};
