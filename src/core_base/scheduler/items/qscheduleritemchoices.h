#pragma once

#include <QtCore/QString>

class IfApp;
class QDomNode;

// The choices an item's Get command offers the editor: the device tree of all devices cut down to one
// item type ("output", "input", "video", "audioback"), as the XML text of an element "item" without
// indentation. An empty element's text when the engine has no device manager.
QString schedulerItemChoices(IfApp* app, const QString& itemType);

// Serialises a node and its subtree the way every scheduler listing travels: without indentation.
QString schedulerXmlText(const QDomNode& node);
