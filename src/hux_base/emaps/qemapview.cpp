#include "emaps/qemapview.h"

#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/emapmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "emaps/qemapgraphicsview.h"
#include "emaps/qemapscene.h"
#include "qgenericviewfactory.h"
#include "interfaces/settingsinterface.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

QEmapView::QEmapView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_localSettings(localSettings)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QEmapView"));
    resize(1296, 833);
    setWindowTitle(tr("E-maps"));
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_graphicsView = new QEmapGraphicsView(this);
    m_graphicsView->setObjectName(QStringLiteral("graphicsView"));
    m_graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_graphicsView->setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_layout->addWidget(m_graphicsView);

    // The view keeps no global settings.
    delete globalSettings;

    EmapManagerInterface* emaps = m_app ? m_app->emaps() : nullptr;
    m_emapId = emapIdOf(name, emaps);
    m_scene = emaps ? emaps->scene(m_emapId) : nullptr;
    if (!m_scene) {
        setEnabled(false);
        return;
    }
    const QString window = context.value(QStringLiteral("window")).toString();
    SettingsInterface* state
        = m_localSettings ? m_localSettings->subgroup(stateGroupName(m_emapId, window)) : nullptr;
    m_graphicsView->setup(m_app, state, m_scene);
    if (auto* connection = dynamic_cast<QObject*>(m_app->connection()))
        connect(connection, SIGNAL(saveSettings()), this, SLOT(clearScenePointer()));
    const QString showChannel = context.value(QStringLiteral("showChannel")).toString();
    if (!showChannel.isEmpty())
        m_graphicsView->setSelectedElement(showChannel);
}

QEmapView::~QEmapView() = default;

ViewFactoryInterface* QEmapView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QEmapView>(root, flags);
}

QString QEmapView::emapIdOf(const QString& viewName, EmapManagerInterface* emaps)
{
    // E-maps of servers below groups have longer ids (emap.5.7): a name that is an e-map stays whole.
    if (emaps && emaps->scene(viewName))
        return viewName;
    return viewName.section(QLatin1Char('.'), 0, 1);
}

QString QEmapView::stateGroupName(const QString& emapId, const QString& window)
{
    QString name = emapId + QLatin1Char('_') + window;
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

QEmapScene* QEmapView::scene() const { return m_scene; }

void QEmapView::clearScenePointer() { m_scene = nullptr; }
