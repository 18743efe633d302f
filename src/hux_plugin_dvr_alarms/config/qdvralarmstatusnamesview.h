#pragma once

#include "qcontextdata.h"

#include <QtCore/QMap>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QDvrAlarmManager;
class QListWidget;

// Edits the central server's alarm status names: the row number is the status id. Rows 0-2 are
// built in and fixed, row 3 may be renamed but not removed; the rest are the operator's. "Save
// changes" sends the whole list at once.
class QDvrAlarmStatusNamesView : public QWidget
{
    Q_OBJECT

public:
    QDvrAlarmStatusNamesView(QDvrAlarmManager* manager, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QDvrAlarmStatusNamesView() override;

    QListWidget* statusWidget() const { return m_list; }
    // The names as "Save changes" sends them: row number -> text, empty rows left out.
    QMap<int, QString> editedNames() const;
    // The flags of the row with that number.
    static Qt::ItemFlags rowFlags(int row);

public slots:
    void applySettings();
    void addItem();
    void removeItem();

private:
    HuxInterface* m_app = nullptr;
    QDvrAlarmManager* m_alarmManager = nullptr;
    QListWidget* m_list = nullptr;
};
