#include "dialogs/qviewhostdialog.h"

#include "dialogs/qmodalloops.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

QViewHostDialog::QViewHostDialog(const QString& viewName, const QString& title, HuxInterface* app, QWidget* parent,
                                 const QContextData& context, bool fullButtons)
    : QDialog(parent)
    , m_viewName(viewName)
    , m_context(context)
    , m_app(app)
{
    Q_ASSERTL(m_app);
    setupUi();
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_context.setWindow(QStringLiteral("window1"));
    m_context.setWindowNumber(0);
    m_context.setArchMode(0);
    m_context.setArchNumber(0);

    if (m_app && m_app->views())
        m_view = m_app->views()->createView(this, m_viewName, nullptr, nullptr, m_context.data());
    if (!Q_ASSERTL(m_view))
        m_view = new QLabel(QCoreApplication::translate(
                                "QViewHostDialog",
                                "Error displaying view ! This view is not supported in this application version."),
                            m_scrollContents);

    const bool applies = property("applyButton").toBool();
    if (!applies) {
        m_buttonBox->setStandardButtons(QDialogButtonBox::Close);
        if (!fullButtons)
            m_buttonBox->hide();
    } else if (fullButtons) {
        m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    } else {
        m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }

    m_viewLayout->addWidget(m_view);
    m_view->show();

    // Room for the view as it lays out (its size hint, or the size it asked for when larger) and for
    // what lies around the scroll area: no scroll bar hides a field of a view that fits the screen.
    QSize around(0, 0);
    if (QLayout* l = layout()) {
        const QMargins m = l->contentsMargins();
        around = QSize(m.left() + m.right(), m.top() + m.bottom());
        for (QWidget* w : { static_cast<QWidget*>(m_frame), static_cast<QWidget*>(m_buttonBox) }) {
            if (!w->isHidden())
                around.rheight() += w->sizeHint().height() + qMax(0, l->spacing());
        }
    }
    const QSize wanted = m_view->sizeHint().expandedTo(m_view->size()).expandedTo(m_view->minimumSizeHint());
    resize(qMax(width(), qMin(around.width() + wanted.width(), int(MaxWidth))),
           qMax(height(), qMin(around.height() + wanted.height(), int(MaxHeight))));
}

QViewHostDialog::~QViewHostDialog() = default;

void QViewHostDialog::refuseApply(QObject* host)
{
    if (auto* dialog = qobject_cast<QViewHostDialog*>(host))
        dialog->m_applyRefused = true;
}

void QViewHostDialog::refuseApplyOf(const QWidget* view)
{
    refuseApply(view ? view->window() : nullptr);
}

void QViewHostDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QViewHostDialog"));
    resize(521, 358);
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollContents = new QWidget();
    m_scrollContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_scrollContents->setGeometry(QRect(0, 0, 509, 319));
    m_viewLayout = new QVBoxLayout(m_scrollContents);
    m_viewLayout->setObjectName(QStringLiteral("viewLayout"));
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setWidget(m_scrollContents);
    m_verticalLayout->addWidget(m_scrollArea);
    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::HLine);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_verticalLayout->addWidget(m_frame);
    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    m_verticalLayout->addWidget(m_buttonBox);
    setWindowTitle(QCoreApplication::translate("QViewHostDialog", "Dialog"));
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &QViewHostDialog::clicked);
}

void QViewHostDialog::clicked(QAbstractButton* button)
{
    switch (m_buttonBox->standardButton(button)) {
    case QDialogButtonBox::Ok: {
        const QPointer<QViewHostDialog> self(this);
        m_applyRefused = false;
        emit apply();
        if (!self || m_applyRefused)
            break;
        accept();
        break;
    }
    case QDialogButtonBox::Apply:
        emit apply();
        break;
    case QDialogButtonBox::Close: {
        const QPointer<QViewHostDialog> self(this);
        emit closePressed();
        // The closing may have ended the dialog meanwhile: it is not accepted then.
        if (self && !QModalLoops::ending())
            accept();
        break;
    }
    default:
        reject();
        break;
    }
}
