#include "actions/shortcuts/qactionshortcutconfigview.h"

#include "actions/shortcuts/qactionshortcutsubviews.h"
#include "qgenericviewfactory.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QString formText(const char* text) { return QCoreApplication::translate("QActionShortcutConfigViewClass", text); }

} // namespace

QActionShortcutConfigView::QActionShortcutConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
    QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QActionShortcutConfigViewClass"));
    resize(695, 300);
    setWindowTitle(formText("Shortcuts"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_advancedCheckBox = new QCheckBox(formText("Advanced view"), this);
    m_advancedCheckBox->setObjectName(QStringLiteral("advancedCheckBox"));
    layout->addWidget(m_advancedCheckBox);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);
    const struct {
        QActionShortcutConfigSubView** tab;
        const char* object;
        const char* text;
    } tabs[] = {
        { &m_globalTab, "globalTab", QT_TRANSLATE_NOOP("QActionShortcutConfigViewClass", "Global shortcuts") },
        { &m_viewTab, "viewTab", QT_TRANSLATE_NOOP("QActionShortcutConfigViewClass", "View mode") },
        { &m_ptzTab, "ptzTab", QT_TRANSLATE_NOOP("QActionShortcutConfigViewClass", "PTZ mode") },
        { &m_zoomTab, "zoomTab", QT_TRANSLATE_NOOP("QActionShortcutConfigViewClass", "Zoom mode") },
    };
    for (const auto& t : tabs) {
        *t.tab = new QActionShortcutConfigSubView(m_tabWidget);
        (*t.tab)->setObjectName(QLatin1String(t.object));
        m_tabWidget->addTab(*t.tab, formText(t.text));
    }
    m_usedShortcutTab = new QActionShortcutUsedView(m_tabWidget);
    m_usedShortcutTab->setObjectName(QStringLiteral("usedShortcutTab"));
    m_tabWidget->addTab(m_usedShortcutTab, formText("Used shortcut list"));
    m_tabWidget->setCurrentIndex(0);

    const struct {
        QActionShortcutConfigSubView* tab;
        int context;
    } contexts[] = { { m_globalTab, 0 }, { m_ptzTab, 1 }, { m_viewTab, 2 }, { m_zoomTab, 3 } };
    for (const auto& c : contexts) {
        c.tab->initialize(app);
        c.tab->setContext(c.context);
    }
    m_usedShortcutTab->initialize(app);
    for (int i = 0; i < 4; ++i)
        m_tabTexts << m_tabWidget->tabText(i);
    connect(m_advancedCheckBox, &QCheckBox::clicked, this, &QActionShortcutConfigView::advancedView);
    advancedView(false);
}

QActionShortcutConfigSubView* QActionShortcutConfigView::subView(int context) const
{
    switch (context) {
    case 0:
        return m_globalTab;
    case 1:
        return m_ptzTab;
    case 2:
        return m_viewTab;
    case 3:
        return m_zoomTab;
    default:
        return nullptr;
    }
}

void QActionShortcutConfigView::advancedView(bool enabled)
{
    if (enabled) {
        // Each only once: a second "true" must not add the tabs twice.
        if (m_tabWidget->indexOf(m_viewTab) < 0)
            m_tabWidget->insertTab(1, m_viewTab, m_tabTexts.value(1));
        if (m_tabWidget->indexOf(m_ptzTab) < 0)
            m_tabWidget->insertTab(2, m_ptzTab, m_tabTexts.value(2));
        if (m_tabWidget->indexOf(m_zoomTab) < 0)
            m_tabWidget->insertTab(3, m_zoomTab, m_tabTexts.value(3));
        return;
    }
    for (QWidget* tab : { static_cast<QWidget*>(m_zoomTab), static_cast<QWidget*>(m_ptzTab), static_cast<QWidget*>(m_viewTab) }) {
        const int index = m_tabWidget->indexOf(tab);
        if (index >= 0)
            m_tabWidget->removeTab(index);
    }
}

ViewFactoryInterface* QActionShortcutConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QActionShortcutConfigView>(root, flags);
}
