#pragma once

// A layout catalogue that holds nothing: every question is answered empty or false, every change is
// dropped, and "group.root" is the top group. The tests' catalogues derive from it and override
// only what they keep.

#include "interfaces/gridlayoutmanagerinterface.h"

class NullGridLayoutManager : public GridLayoutManagerInterface
{
public:
    QDomElement* gridTypes() override { return nullptr; }
    GridDataInterface* gridData(const QString&) override { return nullptr; }
    QDomElement* layoutTree() override { return nullptr; }
    void appendLayoutTree(QDomNode&) override { }
    bool isLayoutGroup(const QString&) override { return false; }
    bool isEditableLayout(const QString&) override { return false; }
    bool isLayout(const QString&) override { return false; }
    bool canMove(const QString&, const QString&) override { return false; }
    QString emptyString() override { return QString(); }
    QString addLayout(const QString&, const QString&, const QString&, int, const QString&) override
    {
        return {};
    }
    void removeElement(const QString&) override { }
    void moveElement(const QString&, const QString&) override { }
    void setText(const QString&, const QString&) override { }
    QString text(const QString&) override { return QString(); }
    void setTime(const QString&, int) override { }
    int time(const QString&) override { return 0; }
    void setIcon(const QString&, const QString&) override { }
    QString icon(const QString&) override { return QString(); }
    bool contains(const QString&) override { return false; }
    bool isGroup(const QString&) override { return false; }
    QString parentId(const QString&) override { return QString(); }
    QString rootGroupId() override { return QStringLiteral("group.root"); }
    QList<QPair<QString, int>> groupLayouts(const QString&) override { return {}; }
    QList<QPair<QString, QString>> groupLayoutTexts(const QString&) override { return {}; }
    void appendDeviceLayouts(const QString&, QDomNode&) override { }
    QGridLayoutSettings* layoutSettings(const QString&) override { return nullptr; }
    QGridData* gridDataObject(const QString&) override { return nullptr; }
    QGridLayoutSettings* layoutSettingsObject(const QString&) override { return nullptr; }
};
