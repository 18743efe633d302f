// The saved searches of the analytics event search: the binary form of each query request, kept
// by the browser base in the shared group "vcaSearches" and applied to the filter lists by camera
// index and by name.

#include "qbinio.h"
#include "qhuxutils.h"
#include "qvcadataview.h"

#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>

QByteArray QVcaDataView::encodeRequest(const QVcaQueryReq& request) { return QBinIoWriter::toBytes(request); }

QVcaQueryReq QVcaDataView::decodeRequest(const QByteArray& bytes)
{
    // A damaged value keeps the fields read before the damage.
    QVcaQueryReq request;
    QBinIoReader reader(bytes);
    qBinRead(reader, request);
    return request;
}

void QVcaDataView::loadSettings() { loadRequests(); }

bool QVcaDataView::askSearchName(QString& name)
{
    const QString title = tr("Add predefined search");
    if (prompts().text) {
        name = prompts().text(this, title, tr("Name:"), name);
        return !name.isEmpty();
    }
    bool ok = false;
    name = QModalPrompts::getText(this, title, tr("Name:"), QLineEdit::Normal, name, &ok);
    return ok && !name.isEmpty();
}

void QVcaDataView::storeCurrentSearch()
{
    QVcaQueryReq request = requestFromControls();
    // The time range is not part of a saved search.
    request.time1 = 0;
    request.time2 = 0;
    m_requests.append(request);
}

bool QVcaDataView::confirmDelete()
{
    const QString title = tr("VCA");
    const QString text = tr("Are you sure you want to delete this element ?");
    return prompts().question
        ? prompts().question(this, title, text)
        : QHuxUtils::showMessage(QMessageBox::Question, this, title, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
}

void QVcaDataView::requestActivated(int index)
{
    if (index >= m_requests.size())
        logLine(QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed at qvcasavedsearches.cpp"));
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
