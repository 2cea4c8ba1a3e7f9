#pragma once

// The customer card reader: a Mifare reader through its library's functions, and the layout
// of the customer cards. One instance per process (the company-year module's MyCreditCard).
//
// Every operation answers failure (false, empty, kind '-') while the reader is not open, and
// also while another operation of this reader is running: operations do not overlap, and one
// that is refused changes nothing. The waits between reader calls block the calling thread, so
// a window runs card operations through TCardRunner, off the GUI thread.

#include "devices/card/MifareLayout.h"
#include "devices/card/MifareReaderLibrary.h"
#include "devices/card/SectorKeys.h"
#include "platform/station/CardReader.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>

namespace tavrik::devices {

struct CardTiming
{
    int delayWaitMs = 140; // before every reader call
    int stepMs = 50;       // between the steps of a selection, authentication and access
    int ledMs = 250;       // the lights at start
};

inline const QString CardNotDetectedText =
    QStringLiteral("خطا در تشخيص کارت.\r\nلطفا مجددا امتحان نماييد");
inline const QString ReaderNotConnectedText = QStringLiteral(
    "خطا! \r\nارتباط با دستگاه کارتخوان برقرار نيست. لطفاً از اتصال دستگاه مطمئن شويد");
inline const QString UidTooLongText =
    QStringLiteral("شناسه این کارت بلندتر از شش بایت است و این سیستم نمی تواند آن را از کارت های "
                   "دیگر تشخیص دهد.\r\nلطفا از کارت دیگری استفاده نمایید");
inline const QString ReaderParametersText = QStringLiteral(
    "خطا! \r\nارتباط با دستگاه کارتخوان برقرار نيست. لطفاً در تنظيم پارامترهاي اتصال دقت نماييد");

class TCard : public app::TCard
{
public:
    // Opens the reader on DPort ("USB", or a port name containing "COM" at BRate baud) and
    // checks the device at DAddr. The object is usable for nothing when CreateCorrectly is
    // false.
    TCard(std::shared_ptr<MifareReaderLibrary> library, const QByteArray& DPort, int BRate,
          int DAddr, SectorKeys keys, bool& CreateCorrectly, CardTiming timing = {});
    // Beeps once and closes the reader connection.
    ~TCard() override;
    TCard(const TCard&) = delete;
    TCard& operator=(const TCard&) = delete;

    bool IsDeviceOK() const { return m_IsDeviceOK; }
    bool busy() const { return m_busy.load(); }

    QString GetCardID() override;
    bool _ReadBlockData(int BlockNum, const QString& KeyValue, const QString& KeyKind,
                        QString& BDataValue, QString& BDataKind) override;
    bool _ReadBlockData(int BlockNum, const QString& KeyValue, QChar KeyKind, QVariant& BDataValue,
                        QChar& BDataKind);
    TSector _ReadSectorData(int SectorkNum, const QString& KeyValue, QChar KeyKind);
    bool _WriteBlockData(int BlockNum, const QString& WData, QChar WDateKind,
                         const QString& KeyValue, QChar KeyKind);
    bool _FormatNewCard(const QString& CoDBName, const QString& PIN1, const QString& CCV2,
                        const QString& ExpDate, TCardKind CardKind);
    bool _CardInitValue(TCardKind CardKind, int InitValue, const QString& KeyValue, QChar KeyKind);
    bool _IncValue(TCardKind CardKind, int IncValue, QVariant& BDataValue, QChar& BDataKind);
    bool _DecValue(TCardKind CardKind, int DecValue, QVariant& BDataValue, QChar& BDataKind);
    bool CardIsNew();
    bool ControlLED(bool Led1, bool Led2);
    bool ControlDoBeep(int& ResultCode);
    bool ControlDoHalt(int& ResultCode);
    bool ControlRF_ON(int& ResultCode);
    bool ControlRF_OFF(int& ResultCode);
    bool ControlReset(int& ResultCode);

    static QString EncodeStr2Hex(const QByteArray& Buffer);
    // Random text over letters and digits from the system's cryptographic random source.
    static QString GetRandomstring(int strLen);

    const TSectorKey& SectorKey() const { return m_SectorKey; }
    // The text of the last card selection (the card identity after a successful one).
    const QString& Code() const { return m_Code; }

private:
    class Busy;
    // One reader call of the device alone (halt, field on or off, reset), with its result code.
    bool control(int& ResultCode, int (MifareReaderLibrary::*call)(int));
    bool open(bool showMessages);
    bool ReopenCardReader();
    void SetSectorTrailers();
    QString SelectCard();
    bool LoadKey(const QByteArray& key);
    bool Authenticate(int block, QChar keyKind);
    bool ReadBlock(int block);
    std::optional<QByteArray> keyFor(int block, const QString& keyValue, QChar keyKind) const;
    bool readBlockData(int BlockNum, const QString& KeyValue, QChar KeyKind, QVariant& value,
                       QChar& kind);
    bool writeBlockData(int BlockNum, const QString& WData, QChar WDateKind,
                        const QString& KeyValue, QChar KeyKind);
    bool writeSector(int sector, const QList<std::pair<QChar, QString>>& blocks);
    bool valueOp(TCardKind kind, int amount, bool increment, bool authenticate, QVariant& value,
                 QChar& bkind);
    // Waits DelayWait, then answers the library.
    MifareReaderLibrary& lib();
    void step();
    static void log(const QString& text);
    static void show(const QString& text);

    std::shared_ptr<MifareReaderLibrary> m_lib;
    QByteArray m_port;
    int m_baud = 0;
    int m_addr = 0;
    SectorKeys m_keys;
    CardTiming m_timing;

    int DelayWait = 140;
    TEESnr SEESnr{};
    QByteArray CardType = QByteArray(3, '\0');
    QByteArray Key;
    int KeyAB = 0;
    TSectorKey m_SectorKey;
    bool m_IsDeviceOK = false;
    int stu = 0;
    QString str;
    QString m_Code;
    QByteArray TmpBuff;
    std::atomic<bool> m_busy{false};
};

} // namespace tavrik::devices
