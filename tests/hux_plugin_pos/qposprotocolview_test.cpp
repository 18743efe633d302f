#include "config/qposcolumnsdialog.h"
#include "config/qposprotocolview.h"
#include "posconfigkit.h"

#include "app/qhuxfiledialog.h"
#include "wholewrites.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <cerrno>
#include <cstring>

using namespace PosConfigKit;

namespace {

const QString Stored = QStringLiteral(
    "<posConfig dontRecordInDatabase=\"1\"><eventTypes codePage=\"UTF-8\" decimalSeparator=\"2\">"
    "<eventType type=\"1\"><name><![CDATA[N(.*)]]></name><quantity numberFormat=\"5\"><![CDATA[Q]]></quantity>"
    "<data4>yes</data4><textOSD><![CDATA[%name]]></textOSD></eventType>"
    "<lineBreak><![CDATA[\\n]]></lineBreak></eventTypes></posConfig>");

class PosProtocolView : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        protocol(QStringLiteral("Alpha"), Stored);
        protocol(QStringLiteral("Beta"), QStringLiteral("<posConfig><eventTypes codePage=\"NoSuchCodec\"/></posConfig>"),
            true);
        manager->columns.valueNames[0] = QStringLiteral("Litres");
        manager->columns.dataNames[3] = QStringLiteral("Plate");
    }
    void TearDown() override
    {
        QHuxFileDialog::resetPrompts();
        Fixture::TearDown();
    }
    void saveTo(const QString& path)
    {
        QHuxFileDialog::Prompts p;
        p.saveFileName = [this, path](QWidget*, const QString& caption, const QString&, const QString& filter,
                             QString*, QFileDialog::Options) {
            prompts << caption + QStringLiteral("|") + filter;
            return path;
        };
        QHuxFileDialog::setPrompts(p);
    }
    static QPlainTextEdit* pattern(QPosProtocolView& view, const char* key)
    {
        return qobject_cast<QPlainTextEdit*>(view.editor(QLatin1String(key)));
    }
    static QComboBox* types(QPosProtocolView& view) { return view.findChild<QComboBox*>("typesWidget"); }
};

} // namespace

// Opened before the device's object is connected, it asks nothing then and lists the protocols,
// event types and column names once the object connects.
TEST_F(PosProtocolView, ListsComeWhenTheObjectConnectsAfterTheView)
{
    manager->connected = false;
    QPosProtocolView view(&hux, manager.get());
    EXPECT_TRUE(manager->received.isEmpty()) << "a command was sent to an object not connected";
    manager->setConnected(true);
    EXPECT_EQ(view.currentName(), QStringLiteral("Alpha")) << "the protocols did not come with the connection";
    EXPECT_GE(types(view)->count(), 2);
    EXPECT_TRUE(cmdBoxes.isEmpty());
}

TEST_F(PosProtocolView, LoadsTheFirstProtocolAndShowsTheSelectedType)
{
    QPosProtocolView view(&hux, manager.get());
    EXPECT_EQ(view.currentName(), QStringLiteral("Alpha"));
    EXPECT_FALSE(view.isModified());
    EXPECT_TRUE(child<QCheckBox>(&view, "dontRecordInDatabaseCheckBox")->isChecked());
    EXPECT_EQ(child<QComboBox>(&view, "codePageComboBox")->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(child<QComboBox>(&view, "decimalSeparatorComboBox")->currentIndex(), 2);
    EXPECT_EQ(child<QLineEdit>(&view, "lineBreakEdit")->text(), QStringLiteral("\\n"));
    EXPECT_EQ(pattern(view, "name")->toPlainText(), QString()) << "type 0 has no element";
    types(view)->setCurrentIndex(1);
    EXPECT_EQ(pattern(view, "name")->toPlainText(), QStringLiteral("N(.*)"));
    EXPECT_EQ(view.formatCombo("quantity")->currentIndex(), 0) << "numberFormat 5 reads as FP";
    EXPECT_TRUE(qobject_cast<QCheckBox*>(view.editor("data4"))->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(view.editor("textOSD"))->text(), QStringLiteral("%name"));
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ(view.captionLabel("value1")->text(), QStringLiteral("Litres"));
    EXPECT_TRUE(view.captionLabel("value2")->isHidden());
    EXPECT_TRUE(view.editor("value2")->isHidden());
    EXPECT_TRUE(view.formatCombo("value2")->isHidden());
    EXPECT_FALSE(view.editor("data4")->isHidden());
    EXPECT_EQ(view.captionLabel("data4")->text(), QStringLiteral("Plate"));
    EXPECT_EQ(view.captionLabel("data4")->toolTip(), QStringLiteral("%data4"));
}

TEST_F(PosProtocolView, FieldWritesFollowTheTypeAndTheFormatCombo)
{
    QPosProtocolView view(&hux, manager.get());
    pattern(view, "totalPrice")->setPlainText(QStringLiteral("T(\\d+)"));
    EXPECT_TRUE(view.isModified());
    EXPECT_EQ(view.document().field(0, "totalPrice"), QStringLiteral("T(\\d+)"));
    EXPECT_EQ(view.document().numberFormat(0, "totalPrice"), 1);
    view.formatCombo("totalPrice")->setCurrentIndex(2);
    EXPECT_EQ(view.document().numberFormat(0, "totalPrice"), 100);
    qobject_cast<QCheckBox*>(view.editor("data4"))->setChecked(true);
    EXPECT_EQ(view.document().field(0, "data4"), QStringLiteral("enabled"));
    qobject_cast<QCheckBox*>(view.editor("data4"))->setChecked(false);
    EXPECT_EQ(view.document().field(0, "data4"), QString());
    ASSERT_TRUE(view.saveProtocol());
    EXPECT_FALSE(view.isModified());
    const QString sent = manager->sent<IfPosAddProtocol>().last()->req().document;
    EXPECT_TRUE(sent.contains(QStringLiteral("<totalPrice numberFormat=\"100\"><![CDATA[T(\\d+)]]></totalPrice>")));
    EXPECT_EQ(manager->protocols.value("Alpha").document, sent);
}

TEST_F(PosProtocolView, EditsWithoutEventTypesWriteNothing)
{
    manager->eventNames.clear();
    QPosProtocolView view(&hux, manager.get());
    pattern(view, "name")->setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(view.isModified());
    EXPECT_EQ(view.document().field(0, "name"), QString());
}

TEST_F(PosProtocolView, AddingRefusesExactDuplicatesAndSendsTheNewDocument)
{
    QPosProtocolView view(&hux, manager.get());
    textAnswers << QStringLiteral("Alpha");
    view.addProtocol();
    EXPECT_EQ(boxTexts(), QStringList { QStringLiteral("Protocol already exists !") });
    EXPECT_EQ(manager->count<IfPosAddProtocol>(), 0);
    // The shown protocol has its don't-record box checked: the new one inherits it.
    textAnswers << QStringLiteral("alpha");
    view.addProtocol();
    ASSERT_EQ(manager->count<IfPosAddProtocol>(), 1);
    const auto add = manager->sent<IfPosAddProtocol>().first();
    EXPECT_EQ(add->req().name, QStringLiteral("alpha"));
    EXPECT_EQ(add->req().document,
        QStringLiteral("<posConfig dontRecordInDatabase=\"1\">\n <eventTypes codePage=\"UTF-8\"/>\n</posConfig>\n"));
    EXPECT_EQ(view.currentName(), QStringLiteral("alpha"));
    EXPECT_EQ(child<QComboBox>(&view, "protocolComboBox")->currentText(), QStringLiteral("alpha"));
    // Cancel gives an empty name: nothing happens.
    view.addProtocol();
    EXPECT_EQ(manager->count<IfPosAddProtocol>(), 1);
}

TEST_F(PosProtocolView, ServerRemarksAreShownAndTheProtocolCountsAsStored)
{
    QPosProtocolView view(&hux, manager.get());
    manager->remarks = QStringLiteral("line 3: no eventPattern");
    textAnswers << QStringLiteral("Delta");
    view.addProtocol();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().title, QStringLiteral("Error"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("line 3: no eventPattern"));
    EXPECT_EQ(view.currentName(), QStringLiteral("Delta"));
    EXPECT_TRUE(manager->protocols.contains(QStringLiteral("Delta")));
    manager->remarks.clear();
    manager->fail<IfPosAddProtocol>();
    textAnswers << QStringLiteral("Gamma");
    view.addProtocol();
    EXPECT_FALSE(view.isModified()) << "a failed save inside add clears modified";
    EXPECT_EQ(child<QComboBox>(&view, "protocolComboBox")->currentIndex(), 0);
    ASSERT_EQ(cmdBoxes.size(), 1);
    EXPECT_TRUE(cmdBoxes[0].contains(QStringLiteral("Unable to save protocol: Gamma!")));
}

TEST_F(PosProtocolView, ReadOnlyProtocolHidesSaveAndPromptsForExport)
{
    QTemporaryDir dir;
    QPosProtocolView view(&hux, manager.get());
    child<QComboBox>(&view, "protocolComboBox")->setCurrentText(QStringLiteral("Beta"));
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(child<QPushButton>(&view, "saveProtocolButton")->isHidden());
    EXPECT_TRUE(child<QPushButton>(&view, "removeProtocolButton")->isHidden());
    EXPECT_EQ(child<QComboBox>(&view, "codePageComboBox")->currentIndex(), -1) << "unknown code page";
    EXPECT_FALSE(view.isModified());
    EXPECT_FALSE(view.saveProtocol());
    view.delProtocol();
    EXPECT_EQ(manager->count<IfPosDelProtocol>(), 0);
    pattern(view, "code")->setPlainText(QStringLiteral("C"));
    ASSERT_TRUE(view.isModified());
    const QString file = dir.filePath("beta.xml");
    saveTo(file);
    answers << QMessageBox::Yes;
    QCloseEvent close;
    QApplication::sendEvent(&view, &close);
    EXPECT_EQ(manager->count<IfPosAddProtocol>(), 0);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(view.isModified()) << "a read-only protocol's export clears modified";
    EXPECT_EQ(boxTexts().filter(QStringLiteral("remains unsaved")).size(), 1) << "closing asks once";
    EXPECT_TRUE(prompts.contains(QStringLiteral("Export to xml|XML files (*.xml)")));
}

TEST_F(PosProtocolView, ExportWritesTheDocumentXmllintAcceptsOrSaysItFailed)
{
    QTemporaryDir dir;
    QPosProtocolView view(&hux, manager.get());
    types(view)->setCurrentIndex(1);
    pattern(view, "eventPattern")->setPlainText(QString::fromUtf8("ИТОГ ]]> \"x\""));
    const QString file = dir.filePath("alpha.xml");
    saveTo(file);
    view.exportToXml();
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Export finished!"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), view.document().toText().toUtf8());
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), file });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
    EXPECT_TRUE(view.isModified()) << "exporting a writable protocol does not store it";

    saveTo(dir.filePath("no/such/folder/x.xml"));
    view.exportToXml();
    EXPECT_EQ(boxes.last().title, QStringLiteral("Export"));
    EXPECT_EQ(boxes.last().text,
        QStringLiteral("Unable to open file: %1!: %2")
            .arg(dir.filePath("no/such/folder/x.xml"), QString::fromLocal8Bit(strerror(ENOENT))));
}

// The protocol's XML export among the program's writers: whole or the old file, every failure said
// with the system's reason.
TEST_F(PosProtocolView, TheXmlExportIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPosProtocolView view(&hux, manager.get());
    types(view)->setCurrentIndex(1);
    pattern(view, "eventPattern")->setPlainText(QString(40000, QLatin1Char('N')));
    WholeWriteCheck check;
    check.root = dir.path();
    check.name = QStringLiteral("protocol.xml");
    check.write = [&](const QString& path) {
        saveTo(path);
        boxes.clear();
        view.exportToXml();
        return boxes.isEmpty() || boxes.last().title != QLatin1String("Export") ? QString() : boxes.last().text;
    };
    check.check = [&](const QString& path) {
        EXPECT_EQ(wholewrites::readAll(path), view.document().toText().toUtf8());
        EXPECT_TRUE(wholewrites::readAll(path).contains(QByteArray(40000, 'N')));
    };
    expectWrittenWholeOrNotAtAll(check);
}

TEST_F(PosProtocolView, HostileDocumentsAreShownEmptyAndNeverWrittenBack)
{
    const struct
    {
        const char* name;
        QString document;
    } cases[] = {
        { "not xml", QStringLiteral("<posConfig><eventTypes") },
        { "other root", QStringLiteral("<config><eventTypes codePage=\"UTF-8\"/></config>") },
        { "entity", QStringLiteral("<!DOCTYPE posConfig [<!ENTITY e \"x\">]><posConfig>&e;</posConfig>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->protocols.clear();
        protocol(QStringLiteral("Evil"), c.document);
        boxes.clear();
        const int saves = manager->count<IfPosAddProtocol>();
        {
            QPosProtocolView view(&hux, manager.get());
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
            EXPECT_TRUE(view.document().dom().documentElement().isNull());
            pattern(view, "name")->setPlainText(QStringLiteral("x"));
            EXPECT_EQ(view.document().field(0, "name"), QString());
        }
        EXPECT_EQ(manager->count<IfPosAddProtocol>(), saves);
        EXPECT_EQ(manager->protocols.value("Evil").document, c.document);
    }
}

TEST_F(PosProtocolView, ManyEventTypesAreRead)
{
    QString many = QStringLiteral("<posConfig><eventTypes>");
    for (int i = 0; i < 200000; ++i)
        many += QStringLiteral("<eventType type=\"%1\"/>").arg(i + 10);
    many += QStringLiteral("<eventType type=\"1\"><name>last</name></eventType></eventTypes></posConfig>");
    manager->protocols.clear();
    protocol(QStringLiteral("Big"), many);
    QPosProtocolView view(&hux, manager.get());
    types(view)->setCurrentIndex(1);
    EXPECT_EQ(pattern(view, "name")->toPlainText(), QStringLiteral("last"));
}

TEST_F(PosProtocolView, RemovingLoadsTheNextAndSelectsTheFirst)
{
    QPosProtocolView view(&hux, manager.get());
    answers << QMessageBox::No;
    view.delProtocol();
    EXPECT_EQ(manager->count<IfPosDelProtocol>(), 0);
    view.delProtocol();
    ASSERT_EQ(manager->count<IfPosDelProtocol>(), 1);
    EXPECT_EQ(manager->sent<IfPosDelProtocol>().first()->req().id, QStringLiteral("Alpha"));
    EXPECT_EQ(child<QComboBox>(&view, "protocolComboBox")->count(), 1);
    EXPECT_EQ(view.currentName(), QStringLiteral("Beta"));
    // Beta is read-only: make it writable on the object, load it again and remove the last one.
    manager->protocols[QStringLiteral("Beta")].readOnly = false;
    view.protocolChanged(QStringLiteral("Beta"));
    const int asked = manager->count<IfPosGetProtocol>();
    view.delProtocol();
    EXPECT_EQ(child<QComboBox>(&view, "protocolComboBox")->count(), 0);
    EXPECT_EQ(manager->count<IfPosGetProtocol>(), asked) << "no protocol is asked for by an empty name";
    EXPECT_TRUE(cmdBoxes.isEmpty());
    EXPECT_TRUE(view.currentName().isEmpty());
}

TEST_F(PosProtocolView, ColumnsAndEventTypesAreSentAndKept)
{
    QPosProtocolView view(&hux, manager.get());
    dialogScript = [](QDialog* dialog) {
        if (auto* columns = qobject_cast<QPosColumnsDialog*>(dialog)) {
            columns->findChild<QLineEdit*>("valueEdit_2")->setText(QStringLiteral("Bonus"));
            columns->accept();
        }
        if (auto* types = qobject_cast<QPosEventTypesConfigView*>(dialog)) {
            types->findChild<QTableWidget*>("tableWidget")->item(0, 0)->setText(QStringLiteral("Item"));
            types->accept();
        }
        return dialog->result();
    };
    view.editColumns();
    EXPECT_EQ(manager->columns.valueNames[1], QStringLiteral("Bonus"));
    EXPECT_FALSE(view.captionLabel("value2")->isHidden());
    const QString before = view.document().toText();
    view.editEventTypes();
    EXPECT_EQ(manager->eventNames, QStringList({ "Item", "Payment" }));
    EXPECT_EQ(types(view)->itemText(0), QStringLiteral("Item"));
    EXPECT_EQ(view.document().toText(), before);
    EXPECT_FALSE(view.isModified());
}

TEST_F(PosProtocolView, FailedColumnNamesKeepTheDefaultCaptions)
{
    manager->fail<IfPosGetColumnNames>();
    QPosProtocolView view(&hux, manager.get());
    EXPECT_EQ(view.captionLabel("value1")->text(), QStringLiteral("value1"));
    EXPECT_EQ(view.captionLabel("data4")->text(), QStringLiteral("Licence plate"));
    EXPECT_FALSE(view.captionLabel("value4")->isHidden());
}

TEST_F(PosProtocolView, TestHandsTheDocumentToThePane)
{
    QPosProtocolView view(&hux, manager.get());
    view.testPanel()->setBuffer("N1");
    view.testProtocol();
    ASSERT_EQ(manager->count<IfPosParseBuffer>(), 1);
    EXPECT_EQ(manager->sent<IfPosParseBuffer>().first()->req().document, view.document().toText());
}

TEST_F(PosProtocolView, WithoutProxyNothingIsSent)
{
    QPosProtocolView view(&hux, nullptr);
    EXPECT_EQ(child<QComboBox>(&view, "protocolComboBox")->count(), 0);
    EXPECT_EQ(types(view)->count(), 0);
    EXPECT_EQ(manager->received.size(), 0);
    EXPECT_FALSE(view.saveProtocol());
}
