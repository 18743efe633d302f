// The terminal manager and the protocol editor against the fake recorder's POS manager object,
// reached through the real Kols connection (its schema names "object.pos.manager"): a terminal
// added and its receipt placed on camera 0 are stored on the recorder and come back in a new view
// (as after a restart of the workstation); a new protocol with one event pattern is stored, read
// back by a new editor, and its export is accepted by xmllint.

#include "config/qposconfighooks.h"
#include "config/qposconfigurationdialog.h"
#include "config/qposmanagerview.h"
#include "config/qposprotocolview.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "kolsenginekit.h"
#include "messageboxcloser.h"
#include "serial/qserialmessages.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

class ManagerPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        const auto families = [](IfIoManager* io) {
            registerPosMessages(io);
            registerSerialMessages(io);
        };
        ASSERT_NO_FATAL_FAILURE(startEngine(families, WithArchive, Spin::Network, NoFake::Skips));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(login(loginReply(0x3, 0, QStringLiteral("Shop"))));
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsServer::integrationSchema()));
        mirrorName = device->configItemObject(QStringLiteral("object.pos.manager"));
        ASSERT_EQ(mirrorName, QStringLiteral("object.pos.manager..kols.1"));
        ASSERT_TRUE(waitForMirror(QStringLiteral("object.pos.manager")));
        const QJsonObject iids { { "PosGetList", hex(IfPosGetList::IID) }, { "PosSet", hex(IfPosSet::IID) },
            { "PosDel", hex(IfPosDel::IID) }, { "PosGetSerialPorts", hex(IfPosGetSerialPorts::IID) },
            { "PosGetCamOverlay", hex(IfPosGetCamOverlay::IID) }, { "PosSetCamOverlay", hex(IfPosSetCamOverlay::IID) },
            { "PosGetProtocolList", hex(IfPosGetProtocolList::IID) }, { "PosGetProtocol", hex(IfPosGetProtocol::IID) },
            { "PosAddProtocol", hex(IfPosAddProtocol::IID) }, { "PosDelProtocol", hex(IfPosDelProtocol::IID) },
            { "PosGetEventTypes", hex(IfPosGetEventTypes::IID) },
            { "PosGetColumnNames", hex(IfPosGetColumnNames::IID) } };
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command(QJsonObject { { "cmd", "pos_manager" }, { "iids", iids },
            { "serial_xml",
                "<item text=\"Serial ports\"><item text=\"COM1\" object=\"serial..kols.1..0\"/>"
                "<item text=\"COM2\" object=\"serial..kols.1..1\"/></item>" },
            { "event_names", QJsonArray { "Sale", "Payment" } },
            { "value_names", QJsonArray { "Litres", "", "", "" } },
            { "protocols", QJsonArray { QJsonObject { { "name", "Quorsa" }, { "document", "<posConfig/>" } } } } });
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
        hux.coreApp = &app;
        QCmdDialog::setDelays(50, 10);
        QPosConfigHooks::Hooks h;
        h.message = [this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons) {
            shown << title + QStringLiteral(": ") + text;
            return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
        h.text = [this](QWidget*, const QString&, const QString&, QString& text) {
            text = nameToGive;
            return !text.isEmpty();
        };
        h.dialog = [this](QDialog* d) { return script ? script(d) : int(QDialog::Rejected); };
        QPosConfigHooks::set(h);
        runNetworkOnThread();
    }
    void TearDown() override
    {
        QPosConfigHooks::reset();
        QHuxFileDialog::resetPrompts();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        KolsEngineKit::TearDown();
    }
    std::unique_ptr<QPosManagerView> view()
    {
        return std::make_unique<QPosManagerView>(
            &hux, QStringLiteral("PosManagerView.") + mirrorName, nullptr, nullptr, QItemContext());
    }
    // The POS manager object as the views look it up.
    QIfPtr<IfObjectProxy> proxy()
    {
        IfObjectProxy* p = nullptr;
        EXPECT_TRUE(objects.object(mirrorName, &p) && p);
        return QIfPtr<IfObjectProxy>::adopt(p);
    }
    // The fake's reports come on its output after the answers: waits until at least count came.
    QList<QJsonObject> reported(const char* event, int count)
    {
        fake.waitFor([&] { return fake.events(QLatin1String(event)).size() >= count; }, 10000);
        QList<QJsonObject> out;
        for (const QJsonObject& e : fake.events(QLatin1String(event)))
            out << e;
        return out;
    }

    BoxCloser boxes;
    FakeHux hux;
    QString mirrorName;
    QStringList shown;
    QString nameToGive;
    std::function<int(QDialog*)> script;
};

} // namespace

TEST_F(ManagerPeer, TerminalAndPlacementAreStoredOnTheRecorderAndComeBack)
{
    {
        auto v = view();
        ASSERT_EQ(v->terminalTable()->rowCount(), 0) << boxes.boxes.join('\n').toStdString();
        ASSERT_GE(v->placementTable()->topLevelItemCount(), 1);
        script = [](QDialog* d) {
            d->findChild<QLineEdit*>("numberLineEdit")->setText(QStringLiteral("3"));
            d->findChild<QComboBox*>("protocolComboBox")->setCurrentText(QStringLiteral("Quorsa"));
            d->findChild<QXmlComboBox*>("serialPortComboBox")->setSelectedObject(QStringLiteral("serial..kols.1..1"));
            d->accept();
            return d->result();
        };
        v->addPos();
        const QList<QJsonObject> set = reported("pos_set", 1);
        ASSERT_EQ(set.size(), 1) << boxes.boxes.join('\n').toStdString();
        EXPECT_EQ(set[0].value("id").toInt(), 2);
        ASSERT_EQ(v->terminalTable()->rowCount(), 1);
        EXPECT_EQ(v->terminalTable()->item(0, 0)->text(), QStringLiteral("3"));
        EXPECT_EQ(v->terminalTable()->item(0, 2)->text(), QStringLiteral("COM2"));
        // Camera 0's first overlay shows terminal 3, as the cell chooser stores it.
        QTreeWidgetItem* camera0 = v->placementTable()->topLevelItem(0);
        ASSERT_EQ(camera0->data(0, Qt::UserRole).toInt(), 0);
        camera0->setText(1, QStringLiteral("POS 3: "));
        camera0->setData(1, Qt::UserRole, 2);
        v->savePosOverlay();
        const QList<QJsonObject> overlay = reported("pos_overlay", 1);
        ASSERT_EQ(overlay.size(), 1);
        const QJsonArray records = overlay[0].value("records").toArray();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].toArray()[0].toInt(), 2);
        EXPECT_EQ(records[0].toArray()[1].toArray()[0].toArray(), QJsonArray({ 0, 0 }));
        EXPECT_EQ(records[0].toArray()[1].toArray()[1].toArray(), QJsonArray({ -1, 0 }));
    }
    // A new view, as after a restart: both come back from the recorder.
    auto again = view();
    ASSERT_EQ(again->terminalTable()->rowCount(), 1);
    EXPECT_EQ(again->terminalTable()->item(0, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(again->terminalTable()->item(0, 1)->text(), QStringLiteral("Quorsa"));
    QTreeWidgetItem* camera0 = again->placementTable()->topLevelItem(0);
    EXPECT_TRUE(camera0->text(1).startsWith(QStringLiteral("POS 3:")));
    EXPECT_EQ(camera0->data(1, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(again->terminalAt(0).auxCamera, -1);
}

TEST_F(ManagerPeer, NewProtocolIsStoredReadBackAndExportedAsXmlThatXmllintAccepts)
{
    QTemporaryDir dir;
    const QString pattern = QString::fromUtf8("SALE (\\w+) \"x\" ]]> ИТОГ");
    {
        QPosProtocolView editor(&hux, proxy().get());
        nameToGive = QStringLiteral("Mine");
        editor.addProtocol();
        ASSERT_EQ(editor.currentName(), QStringLiteral("Mine")) << shown.join('\n').toStdString();
        qobject_cast<QPlainTextEdit*>(editor.editor(QStringLiteral("eventPattern")))->setPlainText(pattern);
        ASSERT_TRUE(editor.saveProtocol());
        EXPECT_EQ(reported("pos_protocol_added", 2).size(), 2);
        const QString file = dir.filePath("mine.xml");
        QHuxFileDialog::Prompts p;
        p.saveFileName = [file](QWidget*, const QString&, const QString&, const QString&, QString*,
                             QFileDialog::Options) { return file; };
        QHuxFileDialog::setPrompts(p);
        editor.exportToXml();
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
        EXPECT_EQ(editor.captionLabel(QStringLiteral("value1"))->text(), QStringLiteral("Litres"));
    }
    QPosProtocolView reread(&hux, proxy().get());
    reread.findChild<QComboBox*>("protocolComboBox")->setCurrentText(QStringLiteral("Mine"));
    EXPECT_EQ(reread.currentName(), QStringLiteral("Mine"));
    EXPECT_EQ(reread.document().field(0, QStringLiteral("eventPattern")), pattern);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(reread.editor(QStringLiteral("eventPattern")))->toPlainText(), pattern);
}
