#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QRadioButton;

// The mode of one Hikvision I/O board: disabled, single card or multiple cards. Opened as
// "HikvisionIoBoardConfigView.<hardware manager object>" with the parameter "hardwareId"; read once
// when built, written on every apply of the host.
class QHikvisionIoBoardConfigView : public QWidget
{
    Q_OBJECT

public:
    QHikvisionIoBoardConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QHikvisionIoBoardConfigView() override;

    QRadioButton* disabledButton() const { return m_disabled; }
    QRadioButton* singleButton() const { return m_single; }
    QRadioButton* multipleButton() const { return m_multiple; }
    QString hardwareId() const { return m_hardwareId; }

public slots:
    void changeIoBoardConfig();

private:
    void loadConfig();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QString m_hardwareId;
    QRadioButton* m_disabled = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_multiple = nullptr;
};
