#pragma once

#include "ifmsg.h"

// One line per message type. The interface (If<Name>, the type's identity in the registry) goes into
// the family header; the class (Q<Name>) into the family's source, which includes qcmd.h or qmsg.h,
// so the templates are instantiated once per family:
//
//   header:  Q_DECLARE_CMD(DvrEventBrowse, "{E4F17D43-...}", QDvrEventBrowseReq, QDvrEventBrowseRes)
//            Q_DECLARE_MSG(DvrEventNotify, "{...}", QDvrEventNotifyData)
//   source:  Q_DEFINE_CMD(DvrEventBrowse, 0)
//            Q_DEFINE_CMD_AUDIT(DoorSetMode, 2, request.mode)   // value: an expression of the request
//            Q_DEFINE_MSG(DvrEventNotify)
//            qRegisterMessages<QDvrEventBrowse, QDoorSetMode, QDvrEventNotify>(manager);  // qioallocator.h

#define Q_DECLARE_CMD(Name, iid, Req, Res)                                                                   \
    class If##Name : public IfCmd                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        Q_INTERFACE_ID(iid)                                                                                  \
        using Request = Req;                                                                                 \
        using Response = Res;                                                                                \
        virtual Req& req() = 0;                                                                              \
        virtual const Req& req() const = 0;                                                                  \
        virtual Res& res() = 0;                                                                              \
        virtual const Res& res() const = 0;                                                                  \
    };

#define Q_DECLARE_MSG(Name, iid, Data)                                                                       \
    class If##Name : public IfMsg                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        Q_INTERFACE_ID(iid)                                                                                  \
        using DataType = Data;                                                                               \
        virtual Data& data() = 0;                                                                            \
        virtual const Data& data() const = 0;                                                                \
    };

// value is evaluated on every call with `request` bound to the command's request record.
#define Q_DEFINE_CMD_AUDIT(Name, flags, value)                                                               \
    class Q##Name final : public QCmd<If##Name::Request, If##Name::Response, If##Name>                       \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* RegistryName = #Name;                                                   \
        static constexpr int AuditFlags = flags;                                                             \
        explicit Q##Name(IfApp* context) : QCmd(context) {}                                                  \
        const char* name() const override { return RegistryName; }                                         \
        int auditFlags() const override { return AuditFlags; }                                               \
        qint64 auditValue() const override                                                                   \
        {                                                                                                    \
            const If##Name::Request& request = req();                                                        \
            (void)request;                                                                                   \
            return qint64(value);                                                                            \
        }                                                                                                    \
    };

#define Q_DEFINE_CMD(Name, flags) Q_DEFINE_CMD_AUDIT(Name, flags, 0)

#define Q_DEFINE_MSG(Name)                                                                                   \
    class Q##Name final : public QMsg<If##Name::DataType, If##Name>                                          \
    {                                                                                                        \
    public:                                                                                                  \
        static constexpr const char* RegistryName = #Name;                                                   \
        explicit Q##Name(IfApp* context) : QMsg(context) {}                                                  \
        const char* name() const override { return RegistryName; }                                         \
    };
