#pragma once

// The ONVIF views' test bench: the hardware GUI kit's engine (registry, objects, devices, view
// manager, GUI queue) with the ONVIF, Kols and hardware families registered, the ONVIF GUI plugin
// initialised, and one FakeOnvifObject bound where a test puts it. Options for the views come from a
// table.

#include "fakeonvifobject.h"
#include "hardwareguikit.h"

#include "hardware/qhardwaremessages.h"
#include "interfaces/cmdlineinterface.h"
#include "kols/qkolsmessages.h"
#include "onvif/qonvifmessages.h"
#include "qhuxpluginhardwareonvif.h"

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

class TableCmdLine : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class OnvifGuiHux : public HardwareGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    TableCmdLine options;
};

class OnvifGuiKit
{
public:
    OnvifGuiKit()
    {
        hux.coreApp = &kit.app;
        hux.gui = &kit.main;
        hux.viewManager = &kit.views;
        registerHardwareManagerMessages(kit.app.ioManager());
        registerKolsMessages(kit.app.ioManager());
        plugin.initialize(QString(), &hux);
    }
    bool bind(const QString& name) { return fake.bind(&kit.objects, name); }
    // The next modal message box: its title and text, answered with button.
    void answerBox(QString* seen, QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        modals.then([seen, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (seen)
                *seen = box->windowTitle() + "|" + box->text();
            box->button(button)->click();
            return true;
        });
    }
    // The next text input dialog, given text and accepted (or rejected when accept is false).
    void answerInput(const QString& text, bool accept = true)
    {
        modals.then([text, accept](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog)
                return false;
            dialog->setTextValue(text);
            accept ? dialog->accept() : dialog->reject();
            return true;
        });
    }
    bool settle()
    {
        return HardwareGuiKit::until([this] { return modals.idle(); });
    }

    HardwareGuiKit kit;
    OnvifGuiHux hux;
    QHuxPluginHardwareOnvif plugin;
    FakeOnvifObject fake { &kit.main };
    ModalDriver modals;
};
