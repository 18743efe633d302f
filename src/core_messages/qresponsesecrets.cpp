#include "qresponsesecrets.h"

#include "ifmsg.h"
#include "qassert.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

bool namesPassword(const QString& key) { return key.contains(QLatin1String("password"), Qt::CaseInsensitive); }

// Texts under a password key: emptied, also inside lists.
bool blankTexts(QJsonValue* value)
{
    if (value->isString()) {
        const bool held = !value->toString().isEmpty();
        *value = QString();
        return held;
    }
    if (!value->isArray())
        return qBlankPasswords(value);
    QJsonArray list = value->toArray();
    bool held = false;
    for (int i = 0; i < list.size(); ++i) {
        QJsonValue item = list.at(i);
        if (blankTexts(&item)) {
            held = true;
            list.replace(i, item);
        }
    }
    if (held)
        *value = list;
    return held;
}

} // namespace

bool qBlankPasswords(QJsonValue* value)
{
    if (!value)
        return false;
    bool held = false;
    if (value->isObject()) {
        QJsonObject object = value->toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            QJsonValue item = it.value();
            if (namesPassword(it.key()) ? blankTexts(&item) : qBlankPasswords(&item)) {
                held = true;
                it.value() = item;
            }
        }
        if (held)
            *value = object;
    } else if (value->isArray()) {
        QJsonArray list = value->toArray();
        for (int i = 0; i < list.size(); ++i) {
            QJsonValue item = list.at(i);
            if (qBlankPasswords(&item)) {
                held = true;
                list.replace(i, item);
            }
        }
        if (held)
            *value = list;
    }
    return held;
}

bool qHideResponsePasswords(IfCmd* cmd)
{
    if (!cmd)
        return false;
    QJsonValue response = cmd->responseToJson();
    if (!qBlankPasswords(&response))
        return true;
    return cmd->responseFromJson(response);
}

QByteArray qResponseJsonBody(const IfCmd& cmd)
{
    QJsonValue value = cmd.responseToJson();
    Q_ASSERTL(value.isObject());
    qBlankPasswords(&value);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}
