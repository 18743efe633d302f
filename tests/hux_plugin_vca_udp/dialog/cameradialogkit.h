#pragma once

// The camera configuration dialog's tests: the plugin tests' engine and fake UDP analytics managers,
// a GUI root with the shared display state the dialog borrows (input context, aspect-ratio flag,
// channel layout settings, window states) and a "WindowMainView" that records how it was asked for,
// and an answerer for the dialog's own modal boxes.

#include "../vcaudpkit.h"
#include "dialog/qvcacameraconfigurationdialog.h"
#include "editors/qvcazoneeditdialog.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "nullgridlayoutmanager.h"
#include "recordingwindows.h"
#include "services/qinputdevicecontext.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <map>
#include <memory>

// Layout settings per layout or view name, made on first use, as the grid layout manager keeps them.
class ChannelLayouts : public NullGridLayoutManager
{
public:
    explicit ChannelLayouts(HuxInterface* hux)
        : m_hux(hux)
    {
    }
    bool isLayout(const QString& id) override { return contains(id); }
    bool contains(const QString& id) override { return settings.count(id) != 0; }
    QGridLayoutSettings* layoutSettings(const QString& id) override { return layoutSettingsObject(id); }
    QGridLayoutSettings* layoutSettingsObject(const QString& id) override
    {
        auto& s = settings[id];
        if (!s)
            s = std::make_unique<QGridLayoutSettings>(m_hux, id, nullptr);
        return s.get();
    }
    std::map<QString, std::unique_ptr<QGridLayoutSettings>> settings;

private:
    HuxInterface* m_hux;
};

// The display factory's aspect-ratio flag; it makes no displays (no renderer factory).
class AspectFlagFactory : public VideoDisplayFactoryInterface
{
public:
    void setKeepAspectRatio(bool keep) override { keepAspect = keep; }
    bool keepAspectRatio() const override { return keepAspect; }
    void setDisableOverlays(bool) override { }
    bool disableOverlays() const override { return false; }
    void setRendererFactory(VideoRendererFactoryInterface* factory) override { delete factory; }
    void registerLayerFactory(int, VideoLayerFactoryInterface*) override { }
    VideoDisplayInterfaceEx* createDisplay(
        HuxInterface*, GridLayoutSettingsInterfaceEx*, QWidget*, const QContextData&) override
    {
        return nullptr;
    }
    bool keepAspect = true;
};

// "WindowMainView": a plain widget per request, with what it was asked for kept.
class RecordingMainViews : public ViewFactoryInterface
{
public:
    struct Made
    {
        QWidget* parent;
        bool local;
        bool global;
        QContextData context;
        QWidget* view;
    };
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override
    {
        auto* view = new QWidget(parent);
        made.push_back({ parent, localSettings != nullptr, globalSettings != nullptr, context, view });
        delete localSettings;
        delete globalSettings;
        return view;
    }
    std::vector<Made> made;
};

// Answers each modal box of the dialog as it opens and keeps "title: text": message boxes with the
// next queued button (OK when none), text inputs with the next queued text (Cancel when none).
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << box->windowTitle() + QStringLiteral(": ") + box->text();
                const QMessageBox::StandardButton button
                    = buttons.isEmpty() ? QMessageBox::Ok : buttons.takeFirst();
                // The static boxes answer with the clicked button, not with done()'s code.
                if (QAbstractButton* b = box->button(button))
                    b->click();
                else
                    box->done(button);
            } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                seen << input->windowTitle() + QStringLiteral(": ") + input->labelText();
                if (texts.isEmpty()) {
                    input->reject();
                } else {
                    input->setTextValue(texts.takeFirst());
                    input->accept();
                }
            }
        });
        m_timer.start(0);
    }
    QStringList seen;
    QList<QMessageBox::StandardButton> buttons;
    QStringList texts;

private:
    QTimer m_timer;
};

class CameraDialogTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        registerVcaMessages(&client.io);
        hux.coreApp = &client.app;
        client.start();
        QCmdDialog::setDelays(20, 5);
        manager.reset(
            new FakeVcaUdpManager(&client.app, client.network->scheduler(), vcaManager(1), vcaDevice(1)));
        ASSERT_TRUE(manager->bind());
        hux.windowManager = &windows;
        hux.layoutManager = &layouts;
        hux.inputContext = &input;
        hux.videoFactory = &video;
        ASSERT_TRUE(hux.views()->addFactory(
            QStringLiteral("WindowMainView"), QString(), QString(), QString(), mainViews, QString()));
        controller.reset(new QVcaUdpChannelController(&hux));
        channel = vcaChannel(3);
        info.videoChannel = 3;
        info.classes = QVcaCameraConfigurationDialog::defaultClasses();
    }
    void TearDown() override
    {
        controller.reset();
        manager.reset();
    }
    // The channel as the manager keeps it: the record and the zones and rules given.
    void serve(const QList<QVcaUdpZone>& zones = {}, const QList<QVcaUdpRule>& rules = {})
    {
        QVcaUdpGetChannelConfigRes config;
        config.channelInfo = info;
        config.zones = zones;
        config.rules = rules;
        manager->setChannelConfig(3, config);
    }
    std::unique_ptr<QVcaCameraConfigurationDialog> makeDialog()
    {
        return std::make_unique<QVcaCameraConfigurationDialog>(
            controller.get(), &hux, channel, &info, nullptr);
    }

    ClientEngine client;
    VcaUdpHux hux;
    RecordingWindows windows;
    ChannelLayouts layouts { &hux };
    QInputDeviceContext input { &hux };
    AspectFlagFactory video;
    RecordingMainViews* mainViews = new RecordingMainViews; // the view manager owns it
    std::unique_ptr<FakeVcaUdpManager> manager;
    std::unique_ptr<QVcaUdpChannelController> controller;
    QString channel;
    QVcaUdpChannelInfo info;
    ModalAnswerer answers;
};

template <class T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}
