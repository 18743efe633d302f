#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class IfObjectProxy;
class IfPersonSyncFinishedNotify;
class LocalSettingsInterface;
class QCheckBox;
class QCoreCallback;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

// How a server's persons database reaches the recording servers, opened as
// "PersonSyncConfigView.<object name>": the daily synchronisation time, and one row per server of
// the server controller with its last synchronisation, which can be started or cleared for the
// selected server. Reloads when the object reports a finished synchronisation and when the
// controller has a new server list.
class QPersonSyncConfigView : public QWidget
{
    Q_OBJECT

public:
    QPersonSyncConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QPersonSyncConfigView() override;

    QString objectNameOfView() const { return m_objectName; }
    bool hasObject() const { return m_proxy != nullptr; }
    bool hasController() const { return m_dvrController != nullptr; }
    QLabel* missingObjectLabel() const { return m_missingLabel; }
    QWidget* form() const { return m_form; }

public slots:
    void setupView();
    void applySettings();
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void clearLastSyncTime();
    void synchronizePersonsOnCurrentDvr();
    // Not offered by any control: the synchronisation of every server.
    void synchronizePersonsOnAllDvrs();

private:
    void buildForm();
    void onSyncFinished(IfPersonSyncFinishedNotify* message);
    void synchronize(const QString& dvrId);
    template <class I> I* create() const;

    HuxInterface* m_app = nullptr;
    QString m_objectName;
    IfObjectProxy* m_proxy = nullptr;
    IfDvrController* m_dvrController = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;

    QLabel* m_missingLabel = nullptr;
    QWidget* m_form = nullptr;
    QCheckBox* m_syncCheckBox = nullptr;
    QTimeEdit* m_syncTimeEdit = nullptr;
    QPushButton* m_applyHourButton = nullptr;
    QPushButton* m_syncDvrButton = nullptr;
    QPushButton* m_clearSyncTimeButton = nullptr;
    QTreeWidget* m_treeWidget = nullptr;
};
