#pragma once

// The functions of a desktop Mifare reader's library. Every function answers 0 for success and
// a status otherwise; the first argument is the reader index (0). A backend is any reader that
// offers these functions with these meanings: the simulated card of the tests and the PC/SC
// reader of this system.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tavrik::devices {

// MF_Anticoll's answer for a card whose UID is longer than the six bytes of the serial
// buffer: cut to six, two such cards could share one identity, so the card is not taken.
inline constexpr int kMifareUidTooLong = 25;

class MifareReaderLibrary
{
public:
    virtual ~MifareReaderLibrary() = default;

    virtual int MF_GetDLL_Ver(QString& version) = 0;
    virtual int MF_InitComm(const QByteArray& port, int baudRate) = 0;
    virtual int MF_GetDevice_Ver(int address, QString& version) = 0;
    virtual int MF_ExitComm() = 0;
    virtual int MF_ControlLED(int reader, bool led1, bool led2) = 0;
    virtual int MF_ControlBuzzer(int reader, int duration) = 0;
    virtual int MF_Halt(int reader) = 0;
    virtual int MF_SetRF_ON(int reader) = 0;
    virtual int MF_SetRF_OFF(int reader) = 0;
    virtual int MF_DeviceReset(int reader) = 0;
    // cardType: 3 bytes.
    virtual int MF_Request(int reader, int mode, QByteArray& cardType) = 0;
    // serial: 6 bytes.
    virtual int MF_Anticoll(int reader, QByteArray& serial) = 0;
    virtual int MF_Select(int reader, const QByteArray& serial) = 0;
    virtual int MF_LoadKey(int reader, const QByteArray& key) = 0;
    // keyAB: 0 key A, 1 key B.
    virtual int MF_Authentication(int reader, int keyAB, int block, const QByteArray& serial) = 0;
    virtual int MF_Read(int reader, int block, int count, QByteArray& data) = 0;
    virtual int MF_Write(int reader, int block, int count, const QByteArray& data) = 0;
    // mode: 0 decrement, 1 increment; value: 4 bytes, least significant first.
    virtual int MF_Value(int reader, int mode, int block, const QByteArray& value) = 0;
    virtual int MF_Transfer(int reader, int block) = 0;
};

// The status of a card request after which the library wants to be opened again.
inline constexpr int kMifareReopenStatus = 33;

} // namespace tavrik::devices
