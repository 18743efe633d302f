#include "actions/shortcuts/qactionshortcutdialog.h"

#include "interfaces/actionshortcutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/pluginmanagerinterface.h"

#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

QPalette labelPalette()
{
    QPalette palette;
    const QColor white(255, 255, 255);
    const QColor grey(105, 105, 105);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, white);
        palette.setColor(group, QPalette::Base, white);
        palette.setColor(group, QPalette::Window, grey);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    palette.setColor(QPalette::Disabled, QPalette::Base, grey);
    palette.setColor(QPalette::Disabled, QPalette::Window, grey);
    return palette;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QPalette& palette)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->setMargin(5);
    return label;
}

} // namespace

QActionShortcutDialog::QActionShortcutDialog(HuxInterface* app, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(nullptr, flags | Qt::Popup)
    , m_app(app)
{
    Q_UNUSED(parent)
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QActionShortcutDialogClass"));
    resize(243, 78);
    setWindowTitle(tr("QActionShortcutDialog"));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(6);
    vertical->setContentsMargins(11, 11, 11, 11);
    auto* horizontal = new QHBoxLayout;
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(0);
    const QPalette palette = labelPalette();
    m_iconLabel = makeLabel(this, "configLabel_1", palette);
    m_textLabel = makeLabel(this, "configLabel_2", palette);
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_textLabel->setText(tr("TextLabel"));
    horizontal->addWidget(m_iconLabel);
    horizontal->addWidget(m_textLabel);
    vertical->addLayout(horizontal);
    m_promptLabel = new QLabel(this);
    m_promptLabel->setObjectName(QStringLiteral("label"));
    m_promptLabel->setAlignment(Qt::AlignCenter);
    m_promptLabel->setText(tr("Press the key you want to assign as a shortcut"));
    vertical->addWidget(m_promptLabel);
    setShortcutsEnabled(false);
}

QActionShortcutDialog::~QActionShortcutDialog() { setShortcutsEnabled(true); }

void QActionShortcutDialog::setShortcutsEnabled(bool enabled)
{
    PluginManagerInterface* plugins = m_app ? m_app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("ShortcutsKeyboard")) : nullptr;
    if (auto* shortcuts = qobject_cast<ActionShortcutManagerInterface*>(plugin))
        shortcuts->setEnabled(enabled);
}

void QActionShortcutDialog::setText(const QString& text) { m_textLabel->setText(text); }

void QActionShortcutDialog::setIcon(const QIcon& icon) { m_iconLabel->setPixmap(icon.pixmap(16)); }

void QActionShortcutDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt)
        return;
    m_capturedKey = int(event->modifiers()) | key;
    accept();
}
