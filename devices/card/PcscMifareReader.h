#pragma once

// The reader library's functions on a PC/SC contactless reader (pcsc-lite). Mifare Classic
// operations go to the card through the reader's pseudo-commands (class FF): load key
// (FF 82), general authenticate (FF 86), read binary (FF B0), update binary (FF D6), value
// block operation and restore (FF D7). The reader's lights and buzzer have no common command
// and answer success without doing anything.

#include "devices/card/MifareReaderLibrary.h"

#include <QStringList>
#include <memory>

namespace tavrik::devices {

// The few PC/SC calls the backend makes; pcsc-lite in production, a fake in tests.
class PcscApi
{
public:
    virtual ~PcscApi() = default;
    virtual long establishContext() = 0;
    virtual long releaseContext() = 0;
    virtual long listReaders(QStringList& readers) = 0;
    // Connects to the card on the reader (shared, T=0 or T=1); atr receives its answer to reset.
    virtual long connect(const QString& reader, QByteArray& atr) = 0;
    virtual long disconnect(bool unpower) = 0;
    virtual long transmit(const QByteArray& command, QByteArray& response) = 0;
};
std::unique_ptr<PcscApi> createPcscLiteApi();

class PcscMifareReader : public MifareReaderLibrary
{
public:
    explicit PcscMifareReader(std::unique_ptr<PcscApi> api);
    ~PcscMifareReader() override;

    int MF_GetDLL_Ver(QString& version) override;
    // The port text chooses the reader: "USB" (or any text no reader name contains) takes the
    // first contactless reader, otherwise the first whose name contains the text.
    int MF_InitComm(const QByteArray& port, int baudRate) override;
    int MF_GetDevice_Ver(int address, QString& version) override;
    int MF_ExitComm() override;
    int MF_ControlLED(int reader, bool led1, bool led2) override;
    int MF_ControlBuzzer(int reader, int duration) override;
    int MF_Halt(int reader) override;
    int MF_SetRF_ON(int reader) override;
    int MF_SetRF_OFF(int reader) override;
    int MF_DeviceReset(int reader) override;
    int MF_Request(int reader, int mode, QByteArray& cardType) override;
    int MF_Anticoll(int reader, QByteArray& serial) override;
    int MF_Select(int reader, const QByteArray& serial) override;
    int MF_LoadKey(int reader, const QByteArray& key) override;
    int MF_Authentication(int reader, int keyAB, int block, const QByteArray& serial) override;
    int MF_Read(int reader, int block, int count, QByteArray& data) override;
    int MF_Write(int reader, int block, int count, const QByteArray& data) override;
    int MF_Value(int reader, int mode, int block, const QByteArray& value) override;
    int MF_Transfer(int reader, int block) override;

    // Statuses of this backend besides the card's own answers.
    enum Status : int
    {
        Ok = 0,
        NoContext = 20,
        NoReader = 21,
        NoCard = 22,
        Refused = 23, // the card or reader answered another status word than 90 00
        BadArgument = 24,
        UidTooLong = kMifareUidTooLong,
    };

private:
    int send(const QByteArray& apdu, QByteArray* data = nullptr);

    std::unique_ptr<PcscApi> m_api;
    bool m_context = false;
    QString m_reader;
    bool m_connected = false;
    QByteArray m_atr;
    int m_lastValueBlock = -1;
};

} // namespace tavrik::devices
