// The saved searches of the analytics event search: names and the binary form of each query
// request in the shared group "vcaSearches", applied to the filter lists by camera index and by
// name.

#include "qbinio.h"
#include "qhuxutils.h"
#include "qvcadataview.h"

#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>

namespace {

const QString kNames = QStringLiteral("requestNames");
const QString kRequests = QStringLiteral("requests");

} // namespace

void QVcaDataView::loadSettings()
{
    if (!m_searchesGroup)
        return;
    {
        const QSignalBlocker blocker(m_requestBox);
        m_requestBox->clear();
        m_requests.clear();
        const QVariantList values = m_searchesGroup->value(kRequests).toList();
        const QStringList names = m_searchesGroup->value(kNames).toStringList();
        if (names.size() != values.size())
            logAssert(QStringLiteral("Q_ASSERTL(names.size() == requests.size()) failed at qvcasavedsearches.cpp"));
        for (int i = 0; i < values.size() && i < names.size(); ++i) {
            // A damaged value keeps the fields read before the damage.
            QVcaQueryReq request;
            QBinIoReader reader(values.at(i).toByteArray());
            qBinRead(reader, request);
            m_requests << request;
            m_requestBox->addItem(names.at(i));
        }
    }
    m_searchesGroup->setValid();
    if (m_requestBox->count() > 0) {
        const QSignalBlocker blocker(m_requestBox);
        m_requestBox->setCurrentIndex(0);
    }
    if (m_requestBox->count() > 0)
        requestActivated(0);
}

void QVcaDataView::saveRequests()
{
    if (!m_searchesGroup || !m_searchesGroup->lockForWrite())
        return;
    QVariantList values;
    for (const QVcaQueryReq& request : m_requests)
        values << QBinIoWriter::toBytes(request);
    QStringList names;
    for (int i = 0; i < m_requestBox->count(); ++i)
        names << m_requestBox->itemText(i);
    if (names.size() != values.size())
        logAssert(QStringLiteral("Q_ASSERTL(names.size() == requests.size()) failed at qvcasavedsearches.cpp"));
    m_searchesGroup->setValue(kNames, names);
    m_searchesGroup->setValue(kRequests, values);
    m_searchesGroup->commit();
}

void QVcaDataView::addRequest()
{
    const QString title = tr("Add predefined search");
    QString name;
    if (prompts().text) {
        name = prompts().text(this, title, tr("Name:"), m_requestBox->currentText());
    } else {
        bool ok = false;
        name = QModalPrompts::getText(this, title, tr("Name:"), QLineEdit::Normal, m_requestBox->currentText(), &ok);
        if (!ok)
            name.clear();
    }
    if (name.isEmpty())
        return;
    QVcaQueryReq request = requestFromControls();
    // The time range is not part of a saved search.
    request.time1 = 0;
    request.time2 = 0;
    m_requests << request;
    {
        const QSignalBlocker blocker(m_requestBox);
        m_requestBox->addItem(name);
    }
    saveRequests();
    m_requestBox->setCurrentIndex(m_requestBox->count() - 1);
}

void QVcaDataView::delRequest()
{
    const int index = m_requestBox->currentIndex();
    if (index < 0)
        return;
    const QString title = tr("VCA");
    const QString text = tr("Are you sure you want to delete this element ?");
    const bool yes = prompts().question
        ? prompts().question(this, title, text)
        : QHuxUtils::showMessage(QMessageBox::Question, this, title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    if (!yes)
        return;
    if (index >= m_requests.size())
        logAssert(QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed at qvcasavedsearches.cpp"));
    else
        m_requests.removeAt(index);
    m_requestBox->removeItem(index);
    saveRequests();
}

void QVcaDataView::requestActivated(int index)
{
    if (index >= m_requests.size())
        logAssert(QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed at qvcasavedsearches.cpp"));
    if (index < 0 || index >= m_requests.size())
        return;
    const QVcaQueryReq r = m_requests.at(index);
    for (int i = 0; i < m_sources->count(); ++i) {
        QListWidgetItem* item = m_sources->item(i);
        item->setCheckState(r.sources.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    setCheckedNames(m_typesList, r.types);
    setCheckedNames(m_zonesList, r.zones);
    setCheckedNames(m_rulesList, r.rules);
    setCheckedNames(m_classesList, r.classes);
}
