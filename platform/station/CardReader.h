#pragma once

// The contactless card reader as the data modules and the counter see it. The device
// subsystem installs the real reader through setFactory(); until then, and when no reader
// answers, the object reports that it was not created correctly and reads nothing.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tavrik::app {

class TCard
{
public:
    virtual ~TCard() = default;

    // The id of the card on the reader; empty when the reader is not ready or the card
    // cannot be read.
    virtual QString GetCardID() { return {}; }
    virtual bool _ReadBlockData(int BlockNum, const QString& KeyValue, const QString& KeyKind,
                                QString& BDataValue, QString& BDataKind);

    using Factory = std::function<std::unique_ptr<TCard>(const QByteArray& DPort, int BRate,
                                                         int DAddr, bool& CreateCorrectly)>;
    // Creates the reader on DPort ("USB" or a serial port). The object is answered whether or
    // not the device answered; CreateCorrectly says which.
    static std::unique_ptr<TCard> Create(const QByteArray& DPort, int BRate, int DAddr,
                                         bool& CreateCorrectly);
    static void setFactory(Factory f);
};

} // namespace tavrik::app
