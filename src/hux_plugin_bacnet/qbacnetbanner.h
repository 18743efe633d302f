#pragma once

class QLabel;

// The banner across the top of the BACnet views: 10 points, white on grey (105, 105, 105), grey
// 120 text when disabled, margin 10, indent 1.
void styleBacnetBanner(QLabel* label);

// The proxy of the object named in a view name after its first '.'; logs the failed lookup.
class HuxInterface;
class IfObjectProxy;
class QString;
IfObjectProxy* lookUpBacnetProxy(HuxInterface* app, const QString& viewName, QString* proxyName);
