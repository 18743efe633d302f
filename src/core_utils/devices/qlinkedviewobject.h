#pragma once

#include <QtCore/QString>

class IfApp;

namespace QCoreUtils {

// What the GUI shows for an object: layouts and video channels as they are; for another channel
// the layout linked in its device's settings, else the linked camera, else nothing.
QString linkedViewObject(IfApp* app, const QString& name);

} // namespace QCoreUtils
