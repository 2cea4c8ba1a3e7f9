#pragma once

// The terminal families driven through their providers' components. Each provider's
// component is one interface here with the calls the drivers make, in their order; on this
// system no provider ships one, so the production factory answers that the device is not
// supported. A replacement only has to accept the same calls and answer what is read back.

#include "common/Money.h"
#include "devices/terminals/TerminalPayment.h"
#include "platform/base/Error.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace tavrik::devices {

// A component that failed: the kind of the failure and its text (the message).
class ComponentError : public tavrik::Error
{
public:
    ComponentError(QString kind, QString text) : Error(std::move(text)), m_kind(std::move(kind)) {}
    const QString& kind() const { return m_kind; }
    const QString& text() const { return message(); }

private:
    QString m_kind;
};

// MT: the POS2PC server (wrapper TPOS2PC, interface IPOS2PC).
class IPOS2PC
{
public:
    virtual ~IPOS2PC() = default;
    virtual int SendToPOS(const QString& Pos_PortKind, const QString& Pos_PortName,
                          const QString& PayID, const QString& PayAmount, const QString& PayDesc,
                          QString& OK_RetValue) = 0;
};

// CT: the PAX server (wrapper TQV_PAX, interface IPAX).
class IPAX
{
public:
    virtual ~IPAX() = default;
    virtual int SendToCityPOS(const QString& PortKind, const QString& PortID, const QString& PayID,
                              const QString& PayAmount, const QString& PayDesc,
                              QString& RetTransInfo, QString& RetPosInfo) = 0;
};

// AP: the PC-POS interface (wrapper TPCPos, interface _PCPos, result _PaymentResult).
struct PaymentResult
{
    int status = -1;   // method table entry 14
    QString errorText; // method table entry 16
};
class IPCPos
{
public:
    virtual ~IPCPos() = default;
    virtual void InitLAN(const QString& ipAddress, int portNumber) = 0;
    virtual void setTimeOutPerTransaction(int ms) = 0;
    virtual PaymentResult DoSyncPayment(const QString& PaymentAmount, const QString& Tashim,
                                        const QString& InvoiceNumber, const QDateTime& Date) = 0;
};

// SA: the XML terminal object (no type library; calls by method table entry).
class IXmlTerminalObject
{
public:
    virtual ~IXmlTerminalObject() = default;
    // Entry 74.
    virtual void Configure(const QString& SerialNu, const QString& AcceptorID,
                           const QString& TerminalID, const QString& address, int first,
                           int second) = 0;
    // Entry 16: the sale; answers the XML answer text.
    virtual QString Sale(const QString& amountText) = 0;
};

// SP: two objects of the provider (no type library).
class IDualComConnection
{
public:
    virtual ~IDualComConnection() = default;
    virtual void SetPort(int port) = 0;               // entry 18
    virtual void SetAddress(const QString& addr) = 0; // entry 16
    virtual void Open(int mode) = 0;                  // entry 14, called with 1
};
// The request record of seventeen four-byte fields; text fields are single-byte texts.
struct DualComRequest
{
    int field1 = 0;
    QByteArray field2;
    QByteArray amount; // field 3
    QByteArray fields4to10[7];
    int fields11to16[6] = {0, 0, 0, 0, 0, 0};
    QByteArray field17;
};
struct DualComResponse
{
    QByteArray responseCode; // the text the third field points to
};
class IDualComPayment
{
public:
    virtual ~IDualComPayment() = default;
    virtual void SetRequest(const DualComRequest& request) = 0; // entry 13
    virtual void Send(int mode, int& status) = 0;               // entry 26, called with 0
    virtual void GetResponse(DualComResponse& response) = 0;    // entry 14
};

// SM: the PC-POS ActiveX control (creator CoPcPosActivexControl, interface IPcPosActivex).
class IPcPosActivexResult
{
public:
    virtual ~IPcPosActivexResult() = default;
    virtual QString ResponseCode() = 0;    // entry 33
    virtual QString ResponseMessage() = 0; // entry 39
    virtual QString ResponseDetail() = 0;  // entry 23
};
class IPcPosActivex
{
public:
    virtual ~IPcPosActivex() = default;
    virtual void Initialize() = 0;                             // entry 33
    virtual void SetConnectionType(int type) = 0;              // entry 24, called with 0
    virtual void SetIpAddress(const QString& address) = 0;     // entry 8
    virtual void SetPort(int port) = 0;                        // entry 10
    virtual void SetConnectionTimeouts(const QString& t) = 0;  // entry 12
    virtual void SetTransactionTimeouts(const QString& t) = 0; // entry 18
    virtual void SetAmount(const QString& amountText) = 0;     // entry 14
    virtual std::unique_ptr<IPcPosActivexResult> Sale() = 0;   // entry 44
};

// Creates the components. The production factory throws ComponentError for each: these are
// Windows components and no provider offers them here.
class TerminalComponentFactory
{
public:
    virtual ~TerminalComponentFactory() = default;
    virtual std::unique_ptr<IPOS2PC> createPos2Pc() = 0;
    virtual std::unique_ptr<IPAX> createPax() = 0;
    virtual std::unique_ptr<IPCPos> createPcPos() = 0;
    virtual std::unique_ptr<IXmlTerminalObject> createXmlTerminal() = 0;
    virtual std::unique_ptr<IDualComConnection> createDualComConnection() = 0;
    virtual std::unique_ptr<IDualComPayment> createDualComPayment() = 0;
    virtual std::unique_ptr<IPcPosActivex> createPcPosActivex() = 0;
};
TerminalComponentFactory& unsupportedComponentFactory();
inline const QString ComponentNotSupported =
    QStringLiteral("This terminal is driven by its provider's Windows component, which is not "
                   "supported on this system.");

// The three terminal identifiers of section [IRKish].
struct XmlTerminalIds
{
    QString SerialNu;
    QString AcceptorID;
    QString TerminalID;
};

// The drivers. Each shows its messages and answers what happened; MT, CT, AP, SP and SM show
// a component's error as the send-error message; SA lets it through to the caller.
TerminalResult PayViaPos2Pc(TerminalComponentFactory& f, const TerminalCall& call);
TerminalResult PayViaPaxTerminal(TerminalComponentFactory& f, const TerminalCall& call);
TerminalResult PayViaPcPosInterface(TerminalComponentFactory& f, const TerminalCall& call,
                                    const QDateTime& now);
TerminalResult PayViaXmlTerminalObject(TerminalComponentFactory& f, const TerminalCall& call,
                                       const XmlTerminalIds& ids);
TerminalResult PayViaDualComTerminal(TerminalComponentFactory& f, const TerminalCall& call);
TerminalResult PayViaPcPosActiveX(TerminalComponentFactory& f, const TerminalCall& call);

// The response code of an XML answer: the text between the first "<RespCode>" and the first
// "</RespCode>"; empty when either is missing.
QString XmlRespCode(const QString& answer);

} // namespace tavrik::devices
