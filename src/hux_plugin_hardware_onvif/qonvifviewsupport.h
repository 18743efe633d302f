#pragma once

// What the ONVIF views share: the header bands, the IPv4 field rule, the engine object a view name
// names, the host's apply button and the creation of commands.

#include "ifapp.h"
#include "ifiomanager.h"
#include "ifunknown.h"
#include "interfaces/huxinterface.h"

#include <QtCore/QString>

class QLabel;
class QObject;
class QRegularExpressionValidator;
class QWidget;

namespace QOnvifViews {

// Four decimal numbers from 0 to 255 separated by dots.
QString ipv4Pattern();
QRegularExpressionValidator* makeIpv4Validator(QObject* parent);
// White text on grey (105, 105, 105), grey 120 when disabled.
QLabel* makeHeader(const QString& text, int pointSize, int margin, int indent, QWidget* parent);
// The part of a view name after its first "."; empty without one.
QString objectOfViewName(const QString& viewName);
// Asks the host for an Apply button and connects its apply() to the slot.
void connectHostApply(QWidget* host, QObject* view, const char* slot);

template <class I> QIfPtr<I> create(HuxInterface* app)
{
    return qCreateMessage<I>(app);
}

} // namespace QOnvifViews

class QIcon;
namespace QOnvifViews {
// The icon manager's icon, or none without an icon manager.
QIcon icon(HuxInterface* app, const QString& name);
} // namespace QOnvifViews
