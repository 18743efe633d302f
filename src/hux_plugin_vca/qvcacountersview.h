#pragma once

#include "qcontextdata.h"
#include "vca/qvcamessages.h"

#include <QtCore/QMap>
#include <QtXml/QDomDocument>
#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidget;
class QXmlComboBox;

// "VcaCountersView.<counters object>": the analytics counters of one device: each with a reset
// interval, a camera, an optional on-screen rectangle on that camera's picture and the camera's
// rules that increment or decrement it. The list is read when the view opens, edited here and
// written as a whole on the host's Apply; a rename goes to the device at once.
class QVcaCountersView : public QWidget
{
    Q_OBJECT

public:
    // How the view asks the user (tests answer without a modal loop).
    struct Prompts
    {
        // The typed text, or a null string when cancelled.
        std::function<QString(QWidget*, const QString& title, const QString& label, const QString& text)> text;
        std::function<bool(QWidget*, const QString& title, const QString& text)> question;
        std::function<void(QWidget*, const QString& title, const QString& text)> warning;
        std::function<void(QWidget*, const QString& title, const QString& text)> information;
    };
    static void setPrompts(const Prompts& prompts);

    QVcaCountersView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QVcaCountersView() override;

    QListWidget* countersList() const { return m_list; }
    QFrame* configBox() const { return m_configBox; }
    QXmlComboBox* cameraBox() const { return m_camera; }
    QComboBox* resetBox() const { return m_reset; }
    QCheckBox* osdBox() const { return m_osd; }
    QTreeWidget* incRules() const { return m_inc; }
    QTreeWidget* decRules() const { return m_dec; }
    QWidget* videoView() const { return m_video; }
    // The counters as the view holds them now (the shown one not yet stored).
    QMap<QString, QVcaCounterConfig> counters() const { return m_counters; }

public slots:
    void applyChanges();
    void onCounterChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void addCounter();
    void removeCounter();
    void videoChannelChanged();
    void osdEnabledChanged(bool enabled);
    void renameCounter();

private:
    void buildForm();
    void logAssert(const QString& text) const;
    void loadRules();
    void loadCounters();
    void storeCounter(QVcaCounterConfig& counter);
    void showCounter(const QVcaCounterConfig& counter);
    void fillCounterList(const QString& name);
    void fillRuleTree(QTreeWidget* tree);
    QList<QVcaCounterRule> checkedRules(QTreeWidget* tree) const;
    void checkRules(QTreeWidget* tree, const QList<QVcaCounterRule>& rules);
    int selectedCamera() const;
    void selectCamera(int number);
    QVcaRect overlayRect() const;
    void setOverlayRect(const QVcaRect& rect);
    void storeCurrent();
    void clearForm();

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
    QMap<QString, QVcaCounterConfig> m_counters;
    QList<QVcaElementInfo> m_rules;
    QDomDocument m_cameraDocument;

    QListWidget* m_list = nullptr;
    QFrame* m_configBox = nullptr;
    QXmlComboBox* m_camera = nullptr;
    QComboBox* m_reset = nullptr;
    QCheckBox* m_osd = nullptr;
    QFrame* m_videoFrame = nullptr;
    QWidget* m_video = nullptr;
    QTreeWidget* m_inc = nullptr;
    QTreeWidget* m_dec = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_rename = nullptr;
};
