// The group dialog's device access editor over what a server controller may hand it: an arbitrary
// server tree and an arbitrary device schema. Every device the tree names becomes a server of that
// schema (its type from the input) and is checked, made current in each mode, with every channel and
// right of the custom pages ticked; the group the dialog would send is filled after each device and
// once more after going back over them, when the stored masks are shown again.
// Input: two bytes of tree-text length (little-endian), one byte of server types (two bits per
// device in turn), the tree text (UTF-8), then the schema text (UTF-8).

#include "qsetusergroupdialog.h"

#include "fakeapp.h"
#include "fakedvrcontroller.h"
#include "fakehux.h"

#include "devices/qdevicemanager.h"
#include "objects/qcoreobjectmanager.h"
#include "qassert.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <cstdint>
#include <memory>

namespace {

void quiet(const char*, const char*, int) { }

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

struct Engine
{
    FakeApp app;
    QCoreObjectManager objects;
    QDeviceManager devices { nullptr, &objects, nullptr };
    Root root;

    Engine()
    {
        app.setObjects(&objects);
        app.setDevices(&devices);
        root.app = &app;
    }
};

// Ticks every item of every page of the custom rights.
void tickAll(QSetUserGroupDialog* dialog)
{
    auto* types = dialog->findChild<QToolBox*>(QStringLiteral("typesWidget"));
    if (!types)
        return;
    for (int i = 0; i < types->count(); ++i)
        if (auto* page = qobject_cast<QListWidget*>(types->widget(i)))
            for (int row = 0; row < page->count(); ++row)
                page->item(row)->setCheckState(Qt::Checked);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 3)
        return 0;
    const size_t treeSize = qMin<size_t>(size - 3, size_t(data[0]) | (size_t(data[1]) << 8));
    const unsigned types = data[2];
    const QString tree = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), int(treeSize));
    const QString schema = QString::fromUtf8(reinterpret_cast<const char*>(data + 3 + treeSize), int(size - 3 - treeSize));

    FakeDvrControllerPlugins controller;
    controller.m_tree = tree;
    engine->app.setPlugins(&controller);
    {
        // No users object: the default rights and the group stay unread, the editor works alone.
        QSetUserGroupDialog dialog(&engine->root, nullptr, 1, {}, QStringLiteral("centralServer"), false, nullptr);
        auto* widget = dialog.findChild<QXmlTreeWidget*>(QStringLiteral("deviceWidget"));
        auto* custom = dialog.findChild<QRadioButton*>(QStringLiteral("customRadioButton"));
        auto* admin = dialog.findChild<QRadioButton*>(QStringLiteral("adminRadioButton"));
        auto* byDefault = dialog.findChild<QRadioButton*>(QStringLiteral("defaultRadioButton"));
        if (widget) {
            QList<QTreeWidgetItem*> items;
            for (QTreeWidgetItemIterator it(widget); *it && items.size() < 64; ++it)
                items << *it;
            int n = 0;
            for (QTreeWidgetItem* item : items) {
                const QString id = item->type() == QXmlTreeWidgetItem::Type
                    ? static_cast<QXmlTreeWidgetItem*>(item)->object()
                    : QString();
                if (id.isEmpty())
                    continue;
                QDvrInfo info;
                info.dvrId = id;
                info.type = int((types >> (2 * (n++ % 4))) & 3);
                info.schema = schema;
                controller.addServer(info);
            }
            for (QTreeWidgetItem* item : items) {
                widget->setCurrentItem(item);
                item->setCheckState(0, Qt::Checked);
                for (QRadioButton* mode : { admin, byDefault, custom })
                    if (mode && !mode->isHidden())
                        mode->setChecked(true);
                if (custom)
                    custom->setChecked(true);
                tickAll(&dialog);
                dialog.fillGroup();
            }
            // Back over the devices: the stored masks are shown again, one device unchecked.
            for (QTreeWidgetItem* item : items) {
                widget->setCurrentItem(item);
                if (item == items.value(0))
                    item->setCheckState(0, Qt::Unchecked);
            }
            dialog.fillGroup();
        }
    }
    engine->app.setPlugins(nullptr);
    return 0;
}
