// The camera configuration dialog's frame and zones tab against the fake UDP analytics manager: the
// display state it borrows and gives back, its two video views, adding zones and lines up to the
// limit with their shared numbering, removing, the zone menu and its vertex entry, pending editor
// changes saved before a switch, Apply, and OK or Cancel after a refused save.

#include "cameradialogkit.h"
#include "qvcaudpconfigview.h"

#include <QtTest/QTest>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include <memory>

namespace {

QList<QVcaUdpZone> numberedZones(int count)
{
    QList<QVcaUdpZone> zones;
    for (int i = 0; i < count; ++i)
        zones << vcaZone(i, QStringLiteral("Z%1").arg(i), { { 0, 0 }, { 10, 0 }, { 10, 10 } });
    return zones;
}

QStringList namesOf(const QList<QVcaUdpZone>& zones)
{
    QStringList out;
    for (const QVcaUdpZone& z : zones)
        out << z.name;
    return out;
}

QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--")
                                 : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()));
    return out;
}

QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QVcaUdpRule ruleOf(int type, int zoneId)
{
    QVcaUdpRule r;
    r.type = type;
    r.zoneId = zoneId;
    return r;
}

} // namespace

TEST_F(CameraDialogTest, BorrowsInputContextZoomAndAspectRatioAndGivesThemBack)
{
    struct Case
    {
        const char* what;
        InputContext before;
    };
    const Case cases[] = {
        { "default context left untouched", InputContextDefault },
        { "zoom context 3 -> 0 -> 3", InputContextZoom },
        { "ptz context", InputContextPtz },
    };
    serve();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.setContext(c.before);
        QGridLayoutSettings* settings = layouts.layoutSettings(channel);
        settings->setZoom(0, QRect(1000, 2000, 3000, 3000));
        video.keepAspect = true;
        QList<InputContext> invoked;
        auto watch = QObject::connect(
            &input, &QInputDeviceContext::setContextInvoked, [&](InputContext ctx) { invoked << ctx; });
        {
            auto dialog = makeDialog();
            EXPECT_EQ(input.context(), InputContextDefault);
            EXPECT_EQ(settings->zoom(0), QRect(0, 0, 10000, 10000));
            EXPECT_FALSE(video.keepAspect);
        }
        QObject::disconnect(watch);
        EXPECT_EQ(input.context(), c.before);
        EXPECT_EQ(settings->zoom(0), QRect(1000, 2000, 3000, 3000));
        EXPECT_TRUE(video.keepAspect);
        if (c.before == InputContextDefault) {
            EXPECT_TRUE(invoked.isEmpty());
        } else {
            EXPECT_EQ(invoked, (QList<InputContext> { InputContextDefault, c.before }));
        }
    }
}

TEST_F(CameraDialogTest, FrameAndTheTwoLiveViewsWithTheirLayerContexts)
{
    serve();
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->objectName(), "QVcaCameraConfigurationDialog");
    EXPECT_EQ(dialog->windowTitle(), "VCA Camera Configuration");
    EXPECT_EQ(dialog->size(), QSize(1075, 677));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    auto* tabs = child<QTabWidget>(dialog.get(), "tabWidget");
    ASSERT_NE(tabs, nullptr);
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    EXPECT_EQ(tabTexts,
        (QStringList { "Zones and Rules", "Calibration", "Classification", "Tamper detection", "Advanced",
            "Scene change detection" }));
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* buttons = child<QDialogButtonBox>(dialog.get(), "buttonBox");
    EXPECT_EQ(buttons->standardButtons(),
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    QStringList zoneButtons;
    for (const char* name : { "addZoneButton", "addLineButton", "removeZoneButton", "removeAllButton" })
        zoneButtons << child<QPushButton>(dialog.get(), name)->text();
    EXPECT_EQ(zoneButtons, (QStringList { "Add Zone", "Add Line", "Remove ", "Remove All" }));
    EXPECT_FALSE(dialog->zoneEditor()->isEnabled());
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), -1);

    // Each view shows the channel in a window state of its own, with the editing layer it needs.
    EXPECT_EQ(windows.shown, (QStringList { "vcaConfigWindow: " + channel, "vcaConfigWindow2: " + channel }));
    ASSERT_EQ(mainViews->made.size(), 2u);
    const int layers[] = { 10000, 10001 };
    const char* windowNames[] = { "vcaConfigWindow", "vcaConfigWindow2" };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(windowNames[i]);
        const auto& made = mainViews->made[i];
        EXPECT_TRUE(dialog->isAncestorOf(made.view));
        EXPECT_TRUE(made.local);
        EXPECT_TRUE(made.global);
        EXPECT_TRUE(hux.eventsSettings.groups.contains(windowNames[i]));
        EXPECT_TRUE(hux.eventsSettings.globalGroups.contains(windowNames[i]));
        const QContextData& ctx = made.context;
        EXPECT_EQ(ctx.value("window").toString(), windowNames[i]);
        EXPECT_EQ(ctx.value("winnum").toInt(), 0);
        EXPECT_EQ(ctx.value("archmode").toInt(), 0);
        EXPECT_FALSE(ctx.contains("archnum"));
        EXPECT_TRUE(ctx.value("showObjectTracking").toBool());
        EXPECT_FALSE(ctx.value("showContextMenu", true).toBool());
        EXPECT_FALSE(ctx.value("showCameraToolbar", true).toBool());
        EXPECT_EQ(ctx.value("videoLayerMaxPriority").toInt(), 30);
        EXPECT_EQ(ctx.value("videoLayerEnable").toList(), (QVariantList { 35, layers[i] }));
    }
    EXPECT_EQ(dialog->zonesView(), mainViews->made[0].view);
    EXPECT_EQ(dialog->zonesView()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(dialog->calibrationView(), mainViews->made[1].view);
    EXPECT_EQ(dialog->calibrationView()->contextMenuPolicy(), Qt::DefaultContextMenu);
}

TEST_F(CameraDialogTest, AddZoneAndAddLineUpToFortyEntries)
{
    struct Case
    {
        const char* what;
        int existing;
        bool line;
        bool added;
    };
    const Case cases[] = {
        { "first zone", 0, false, true },
        { "first line", 0, true, true },
        { "40th zone", 39, false, true },
        { "40th line", 39, true, true },
        { "41st zone refused", 40, false, false },
        { "41st line refused", 40, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clearSettings();
        serve(numberedZones(c.existing));
        answers.seen.clear();
        auto dialog = makeDialog();
        if (c.line)
            child<QPushButton>(dialog.get(), "addLineButton")->click();
        else
            child<QPushButton>(dialog.get(), "addZoneButton")->click();
        const QList<QVcaUdpZone> zones = controller->zones(channel);
        if (!c.added) {
            EXPECT_EQ(answers.seen, QStringList { "VCA: Maximum number of supported VCA zones is used." });
            EXPECT_EQ(zones.size(), c.existing);
            EXPECT_FALSE(dialog->zoneEditor()->isEnabled());
            continue;
        }
        EXPECT_TRUE(answers.seen.isEmpty());
        ASSERT_EQ(zones.size(), c.existing + 1);
        const QVcaUdpZone& made = zones.last();
        EXPECT_EQ(made.name, QStringLiteral("Zone %1").arg(c.existing + 1));
        EXPECT_EQ(made.id, c.existing);
        EXPECT_EQ(made.polygon, !c.line);
        EXPECT_TRUE(made.detect);
        EXPECT_EQ(made.color.r, 0);
        EXPECT_EQ(made.color.g, c.line ? 0 : 255);
        EXPECT_EQ(made.color.b, c.line ? 255 : 0);
        QList<QPair<int, int>> points;
        for (const QVcaUdpPoint& p : made.points)
            points << qMakePair(p.x, p.y);
        const QList<QPair<int, int>> expected = c.line
            ? QList<QPair<int, int>> { { 3000, 5000 }, { 7000, 5000 } }
            : QList<QPair<int, int>> { { 4000, 4000 }, { 6000, 4000 }, { 6000, 6000 }, { 4000, 6000 } };
        EXPECT_EQ(points, expected);
        // The controller's current-zone report loaded it into the editor.
        EXPECT_TRUE(dialog->zoneEditor()->isEnabled());
        EXPECT_EQ(dialog->zoneEditor()->zoneId(), made.id);
        EXPECT_EQ(child<QLineEdit>(dialog->zoneEditor(), "nameLineEdit")->text(), made.name);
        EXPECT_TRUE(manager->updates().isEmpty());
    }
}

TEST_F(CameraDialogTest, ZonesAndLinesShareOneNumberingByCount)
{
    serve();
    auto dialog = makeDialog();
    dialog->addZone();
    dialog->addLine();
    EXPECT_EQ(namesOf(controller->zones(channel)), (QStringList { "Zone 1", "Zone 2" }));
    controller->setCurrentZone(channel, 0, -1);
    child<QPushButton>(dialog.get(), "removeZoneButton")->click();
    EXPECT_EQ(idsOf(controller->zones(channel)), QList<int> { 1 });
    EXPECT_FALSE(dialog->zoneEditor()->isEnabled());
    // With nothing in the editor "Remove" finds nothing.
    dialog->removeZone();
    EXPECT_EQ(controller->zones(channel).size(), 1);
    dialog->addZone();
    EXPECT_EQ(namesOf(controller->zones(channel)), (QStringList { "Zone 2", "Zone 2" }));
    // Ids never repeat, so the rules stay with their zone.
    EXPECT_EQ(idsOf(controller->zones(channel)), (QList<int> { 1, 0 }));
}

// A removed zone's rules go with it: the next zone, which takes the freed id, starts without them
// and Apply sends no rule of a zone that is not there (they came back under the new zone).
TEST_F(CameraDialogTest, RemovingAZoneRemovesItsRulesBeforeTheNextZoneTakesItsId)
{
    QVcaUdpRule enter = ruleOf(1, 0);
    enter.name = QStringLiteral("Door - Enter");
    QVcaUdpRule leave = ruleOf(2, 1);
    leave.name = QStringLiteral("Yard - Leave");
    serve({ vcaZone(0, "Door", { { 0, 0 }, { 10, 0 }, { 10, 10 } }), vcaZone(1, "Yard", { { 0, 0 }, { 10, 0 }, { 10, 10 } }) },
        { enter, leave });
    auto dialog = makeDialog();
    controller->setCurrentZone(channel, 0, -1);
    dialog->zoneEditor()->collectEdits();
    ASSERT_EQ(dialog->zoneEditor()->rules().size(), 1);
    child<QPushButton>(dialog.get(), "removeZoneButton")->click();
    ASSERT_EQ(idsOf(controller->zones(channel)), QList<int> { 1 });
    dialog->addZone();
    ASSERT_EQ(idsOf(controller->zones(channel)), (QList<int> { 1, 0 }));
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 0);
    dialog->zoneEditor()->collectEdits();
    EXPECT_TRUE(dialog->zoneEditor()->rules().isEmpty()) << "the new zone shows the removed zone's rule";

    dialog->applySettings();
    ASSERT_EQ(manager->updates().size(), 1);
    const QVcaUdpUpdateChannelConfigReq sent = manager->updates().first();
    const QList<int> zoneIds = idsOf(sent.zones);
    QStringList sentRules;
    for (const QVcaUdpRule& rule : sent.rules) {
        sentRules << rule.name;
        EXPECT_TRUE(zoneIds.contains(rule.zoneId)) << rule.name.toStdString() << " names zone " << rule.zoneId;
        EXPECT_NE(rule.zoneId, 0) << "the new zone has a rule";
    }
    EXPECT_EQ(sentRules, QStringList { "Yard - Leave" });
    EXPECT_EQ(sent.rules.value(0).id, 0) << "rules are numbered from 0 again";
}

TEST_F(CameraDialogTest, RemoveAllAsksAndKeepsTheCurrentZone)
{
    struct Case
    {
        const char* what;
        QMessageBox::StandardButton answer;
        bool removed;
    };
    const Case cases[] = {
        { "Cancel changes nothing", QMessageBox::Cancel, false },
        { "OK empties zones and rules", QMessageBox::Ok, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clearSettings();
        serve(numberedZones(2), { ruleOf(1, 0), ruleOf(2, 1) });
        auto dialog = makeDialog();
        controller->setCurrentZone(channel, 1, -1);
        answers.seen.clear();
        answers.buttons = { c.answer };
        child<QPushButton>(dialog.get(), "removeAllButton")->click();
        EXPECT_EQ(
            answers.seen, QStringList { "Warning!: Are you sure you want to remove all zones and lines ?" });
        EXPECT_EQ(controller->zones(channel).size(), c.removed ? 0 : 2);
        EXPECT_EQ(controller->rules(channel).size(), c.removed ? 0 : 2);
        EXPECT_EQ(controller->currentChannel(), channel);
        EXPECT_EQ(controller->currentZone(), 1);
        // The zone left in the editor is gone: its pending edits change nothing.
        dialog->saveEditedZoneChanges();
        EXPECT_EQ(controller->zones(channel).size(), c.removed ? 0 : 2);
    }
}

TEST_F(CameraDialogTest, TheZoneMenuOffersVertexRemovalOnlyWhereTheShapeStaysValid)
{
    struct Case
    {
        const char* what;
        bool polygon;
        int points;
        int vertex;
        QStringList menu;
    };
    const QStringList zonesOnly = { "Z0", "Shape [x]" };
    const QStringList withRemoval = { "Remove vertex", "--", "Z0", "Shape [x]" };
    const Case cases[] = {
        { "no current vertex: only the zones", true, 4, -1, zonesOnly },
        { "polygon of 4 points", true, 4, 2, withRemoval },
        { "polygon of exactly 3 points", true, 3, 1, zonesOnly },
        { "line of 3 points", false, 3, 0, withRemoval },
        { "line of exactly 2 points", false, 2, 1, zonesOnly },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clearSettings();
        QVcaUdpZone shape = vcaZone(5, "Shape");
        shape.polygon = c.polygon;
        for (int i = 0; i < c.points; ++i)
            shape.points << QVcaUdpPoint { i * 100, i % 2 * 100 };
        serve({ vcaZone(0, "Z0", { { 0, 0 }, { 1, 0 }, { 1, 1 } }), shape });
        auto dialog = makeDialog();
        controller->setCurrentZone(channel, 5, c.vertex);
        ASSERT_EQ(dialog->zoneEditor()->zoneId(), 5);
        const std::unique_ptr<QMenu> menu(dialog->makeZoneMenu());
        EXPECT_EQ(menuTexts(menu.get()), c.menu);
        EXPECT_EQ(actionNamed(menu.get(), "Z0")->data().toInt(), 0);
        if (QAction* remove = actionNamed(menu.get(), "Remove vertex")) {
            EXPECT_TRUE(remove->shortcut().isEmpty());
            remove->trigger();
            const QVcaUdpZone after = controller->zones(channel).at(1);
            ASSERT_EQ(after.points.size(), c.points - 1);
            for (const QVcaUdpPoint& p : after.points)
                EXPECT_NE(p.x, c.vertex * 100);
            // The vertex stays current; the layer follows the change.
            EXPECT_EQ(controller->currentVertex(), c.vertex);
        }
    }
}

TEST_F(CameraDialogTest, ChoosingInTheMenuSwitchesZonesAfterSavingPendingEdits)
{
    serve(
        { vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }), vcaZone(1, "Gate", { { 0, 0 }, { 1, 1 } }) },
        { ruleOf(1, 1), ruleOf(2, 0) });
    auto dialog = makeDialog();
    controller->setCurrentZone(channel, 0, 2);
    auto* name = child<QLineEdit>(dialog->zoneEditor(), "nameLineEdit");
    name->setText("Front door");

    // Choosing the current zone again only drops the vertex; the zone stays in the editor.
    std::unique_ptr<QMenu> menu(dialog->makeZoneMenu());
    dialog->zoneMenuChosen(actionNamed(menu.get(), "Door"));
    EXPECT_EQ(controller->currentVertex(), -1);
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 0);

    menu.reset(dialog->makeZoneMenu());
    dialog->zoneMenuChosen(actionNamed(menu.get(), "Gate"));
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 1);
    EXPECT_EQ(name->text(), "Gate");
    EXPECT_EQ(namesOf(controller->zones(channel)), (QStringList { "Front door", "Gate" }));
    // The edited zone's rules go after the others and the controller renumbers them.
    const QList<QVcaUdpRule> rules = controller->rules(channel);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.at(0).zoneId, 1);
    EXPECT_EQ(rules.at(1).zoneId, 0);
    EXPECT_EQ(rules.at(1).id, 1);
    // Dismissing the menu chooses nothing.
    dialog->zoneMenuChosen(nullptr);
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 1);
}

TEST_F(CameraDialogTest, AReportForAnotherChannelOrNoZoneClearsTheEditorAfterSaving)
{
    struct Case
    {
        const char* what;
        QString channel;
        int zone;
    };
    const Case cases[] = {
        { "another channel", vcaChannel(4), 0 },
        { "no zone", vcaChannel(3), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clearSettings();
        serve({ vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }) });
        auto dialog = makeDialog();
        controller->setCurrentZone(channel, 0, -1);
        ASSERT_TRUE(dialog->zoneEditor()->isEnabled());
        child<QLineEdit>(dialog->zoneEditor(), "nameLineEdit")->setText("Renamed");
        dialog->currentZoneChanged(c.channel, c.zone);
        EXPECT_FALSE(dialog->zoneEditor()->isEnabled());
        EXPECT_EQ(dialog->zoneEditor()->zoneId(), -1);
        EXPECT_EQ(namesOf(controller->zones(channel)), QStringList { "Renamed" });
    }
}

TEST_F(CameraDialogTest, ApplySendsRecordZonesAndRulesAndTakesTheReadBack)
{
    serve();
    auto dialog = makeDialog();
    dialog->addZone();
    child<QSpinBox>(dialog.get(), "tamperedScreenAreaSpinBox")->setValue(77);
    QStringList saved;
    QObject::connect(controller.get(), &QVcaUdpChannelController::vcaChannelSaved,
        [&](const QString& ch) { saved << ch; });
    info.configuration = QStringLiteral("kept by the engine");
    dialog->applySettings();
    ASSERT_EQ(manager->updates().size(), 1);
    const QVcaUdpUpdateChannelConfigReq sent = manager->updates().first();
    EXPECT_EQ(sent.videoChannel, 3);
    EXPECT_EQ(sent.channelInfo.tamperInfo.areaThreshold, 77);
    EXPECT_EQ(sent.channelInfo.configuration, "kept by the engine");
    EXPECT_EQ(namesOf(sent.zones), QStringList { "Zone 1" });
    EXPECT_EQ(saved, QStringList { channel });
    EXPECT_TRUE(dialog->lastSaveSucceeded());
    EXPECT_EQ(info.tamperInfo.areaThreshold, 77);
    EXPECT_EQ(manager->channelConfig(3).channelInfo.tamperInfo.areaThreshold, 77);
}

// A refused save: OK keeps the dialog open with the values entered (as written it closed and handed
// back the refused values as if saved); the caller's record keeps what the manager holds.
TEST_F(CameraDialogTest, OkAfterARefusedSaveKeepsTheDialogOpenWithTheValues)
{
    struct Case
    {
        const char* what;
        int status;
        bool closes;
    };
    const Case cases[] = {
        { "accepted save closes", 0, true },
        { "refused save stays open", 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clearSettings();
        info.tamperInfo.areaThreshold = 40;
        serve();
        manager->setFailure(FakeVcaUdpManager::UpdateChannelConfig, c.status == 0 ? 1 : c.status);
        answers.seen.clear();
        auto dialog = makeDialog();
        dialog->show();
        child<QSpinBox>(dialog.get(), "tamperedScreenAreaSpinBox")->setValue(66);
        child<QDialogButtonBox>(dialog.get(), "buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog->isVisible(), !c.closes);
        EXPECT_EQ(dialog->result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog->lastSaveSucceeded(), c.closes);
        EXPECT_EQ(child<QSpinBox>(dialog.get(), "tamperedScreenAreaSpinBox")->value(), 66);
        EXPECT_EQ(info.tamperInfo.areaThreshold, c.closes ? 66 : 40);
        EXPECT_EQ(manager->channelConfig(3).channelInfo.tamperInfo.areaThreshold, c.closes ? 66 : 40);
        if (!c.closes) {
            EXPECT_EQ(answers.seen.size(), 1);
        }
    }
}

// Through the configuration view, which opens the dialog for a checked camera: Cancel drops the
// edits by reading the channel again; Cancel after Apply keeps what Apply saved.
TEST_F(CameraDialogTest, TheViewOpensTheDialogAndCancelReadsTheChannelAgain)
{
    manager->setAvailable({ QVcaUdpVideoChannel { 3, "Dock" } });
    serve({ vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }) });
    manager->setChannels({ info });
    VcaUdpHost host;
    QVcaUdpConfigView view(
        controller.get(), &hux, "VcaUdpConfigView." + vcaManager(1), nullptr, nullptr, QContextData(), &host);
    QListWidgetItem* item = view.channelsWidget()->item(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->checkState(), Qt::Checked);

    struct Step
    {
        const char* what;
        bool applyFirst;
        QStringList zonesAfter;
    };
    const Step steps[] = {
        { "Cancel drops the new zone", false, { "Door" } },
        { "Cancel after Apply keeps it", true, { "Door", "Zone 2" } },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QVcaCameraConfigurationDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            opened = true;
            dialog->addZone();
            if (s.applyFirst)
                dialog->applySettings();
            dialog->reject();
        });
        view.channelDoubleClicked(item);
        EXPECT_TRUE(opened);
        EXPECT_EQ(namesOf(controller->zones(vcaChannel(3))), s.zonesAfter);
    }
}

// A zone left current by an earlier dialog of the channel: the new dialog starts with an empty
// selection, so choosing or re-adding that zone is reported and loads it (as written the
// controller saw no change and the editor stayed empty).
TEST_F(CameraDialogTest, ANewDialogStartsWithoutTheZoneAnEarlierOneLeftCurrent)
{
    serve({ vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }) });
    makeDialog().reset();
    controller->setCurrentZone(channel, 0, -1);
    auto dialog = makeDialog();
    EXPECT_EQ(controller->currentZone(), -1);
    EXPECT_FALSE(dialog->zoneEditor()->isEnabled());
    std::unique_ptr<QMenu> menu(dialog->makeZoneMenu());
    EXPECT_EQ(menuTexts(menu.get()), QStringList { "Door" });
    dialog->zoneMenuChosen(actionNamed(menu.get(), "Door"));
    EXPECT_TRUE(dialog->zoneEditor()->isEnabled());
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 0);
}

// What the operator sees of the zones tab, read back from the dialog's picture: the live view
// (painted red here) on the left taking the larger column and all the height above the zone
// buttons, the zone editor beside it.
TEST_F(CameraDialogTest, TheZonesTabShowsThePictureBesideTheEditorAboveTheButtons)
{
    serve();
    auto dialog = makeDialog();
    QWidget* view = dialog->zonesView();
    ASSERT_NE(view, nullptr);
    QPalette red = view->palette();
    red.setColor(QPalette::Window, Qt::red);
    view->setPalette(red);
    view->setAutoFillBackground(true);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage shot = dialog->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](QWidget* w, QPoint p) {
        const QPoint d = w->mapTo(dialog.get(), p) * ratio;
        return shot.pixelColor(d);
    };
    const QRect v = view->rect();
    for (const QPoint& p : { v.center(), v.topLeft() + QPoint(3, 3), v.bottomRight() - QPoint(3, 3) })
        EXPECT_EQ(at(view, p), QColor(Qt::red)) << p.x() << "," << p.y();
    QWidget* editor = dialog->zoneEditor();
    EXPECT_NE(at(editor, editor->rect().center()), QColor(Qt::red));
    const QRect viewBox(view->mapTo(dialog.get(), QPoint()), view->size());
    const QRect editorBox(editor->mapTo(dialog.get(), QPoint()), editor->size());
    EXPECT_GT(editorBox.left(), viewBox.right());
    EXPECT_GT(viewBox.width(), editorBox.width());
    EXPECT_GE(viewBox.width(), 352);
    EXPECT_GE(viewBox.height(), 288);
    auto* add = child<QPushButton>(dialog.get(), "addZoneButton");
    EXPECT_GT(add->mapTo(dialog.get(), QPoint()).y(), viewBox.bottom());
    EXPECT_NE(at(add, add->rect().center()), QColor(Qt::red));
}

// The menu as the operator gets it: a right click on the zones view opens it, Return on an entry
// chooses that zone.
TEST_F(CameraDialogTest, TheZonesViewsContextMenuChoosesAZone)
{
    serve(
        { vcaZone(0, "Door", { { 0, 0 }, { 1, 0 }, { 1, 1 } }), vcaZone(1, "Gate", { { 0, 0 }, { 1, 1 } }) });
    auto dialog = makeDialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !shown.isEmpty())
            return;
        shown = menuTexts(menu);
        menu->setActiveAction(actionNamed(menu, "Gate"));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll.start(0);
    emit dialog->zonesView()->customContextMenuRequested(QPoint(20, 20));
    EXPECT_EQ(shown, (QStringList { "Door", "Gate" }));
    EXPECT_EQ(controller->currentZone(), 1);
    EXPECT_EQ(dialog->zoneEditor()->zoneId(), 1);
    EXPECT_TRUE(dialog->zoneEditor()->isEnabled());
}

// A channel the controller cannot read: no zones in the menu, numbering from 1, and the read is
// tried again rather than kept.
TEST_F(CameraDialogTest, AChannelThatCannotBeReadShowsNoZonesAndNumbersFromOne)
{
    serve(numberedZones(3));
    manager->setFailure(FakeVcaUdpManager::GetChannelConfig, 4);
    auto dialog = makeDialog();
    EXPECT_FALSE(controller->isCached(channel));
    std::unique_ptr<QMenu> menu(dialog->makeZoneMenu());
    EXPECT_TRUE(menu->actions().isEmpty());
    const int reads = manager->channelReads().size();
    dialog->addZone();
    EXPECT_GT(manager->channelReads().size(), reads);
    EXPECT_EQ(namesOf(controller->zones(channel)), QStringList { "Zone 1" });
    EXPECT_TRUE(dialog->zoneEditor()->isEnabled());
}
