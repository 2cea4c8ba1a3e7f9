#pragma once

// A Mifare Classic 1K card on a simulated reader: 64 blocks of 16 bytes, sector trailers with
// their keys and access bits, authentication per sector, value blocks with increment,
// decrement and transfer, all as the card itself enforces them.

#include "devices/card/MifareReaderLibrary.h"

#include <QList>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tavrik::devices {

class SimulatedMifareCard
{
public:
    // A factory-fresh card: every trailer FF..FF 07 80 69 FF..FF, data blocks zero.
    explicit SimulatedMifareCard(std::array<std::uint8_t, 6> serial = {4, 0, 200, 17, 9, 1},
                                 std::array<std::uint8_t, 3> cardType = {4, 0, 0});

    static constexpr int kBlocks = 64;
    QByteArray block(int n) const { return m_blocks[n]; }
    void setBlock(int n, const QByteArray& data); // raw, bypassing the access rules

    // The card's answers to the reader, by block and key (keyAB 0 = A, 1 = B).
    bool authenticate(int block, int keyAB, const QByteArray& key);
    bool authenticatedFor(int block) const;
    void deauthenticate() { m_authSector.reset(); }
    bool read(int block, QByteArray& data) const;
    bool write(int block, const QByteArray& data);
    bool value(int block, bool increment, std::int32_t amount);
    bool transfer(int block);

    const std::array<std::uint8_t, 6>& serial() const { return m_serial; }
    const std::array<std::uint8_t, 3>& cardType() const { return m_cardType; }

private:
    // C1 C2 C3 of block i (0..3) of a sector, from its trailer; none when the bits are not
    // consistent.
    std::optional<int> accessBits(int sector, int blockInSector) const;
    bool keyBReadable(int sector) const;
    enum class Op
    {
        Read,
        Write,
        Increment,
        Decrement, // also transfer and restore
    };
    bool dataAllowed(int block, Op op) const;

    std::array<QByteArray, kBlocks> m_blocks;
    std::array<std::uint8_t, 6> m_serial;
    std::array<std::uint8_t, 3> m_cardType;
    std::optional<int> m_authSector;
    int m_authKey = 0;
    std::optional<std::int32_t> m_transferBuffer;
    int m_transferSource = -1;
};

// A reader with the card lying on it (or none: setCard(nullptr)).
class SimulatedMifareReader : public MifareReaderLibrary
{
public:
    explicit SimulatedMifareReader(SimulatedMifareCard* card = nullptr) : m_card(card) {}

    void setCard(SimulatedMifareCard* card) { m_card = card; }
    void setDeviceAnswers(bool answers) { m_deviceAnswers = answers; }
    void setLibraryAnswers(bool answers) { m_libraryAnswers = answers; }
    // The next n card requests answer the reopen status.
    void failRequestsWithReopen(int n) { m_reopenFailures = n; }
    // Each call waits this long (for tests of overlapping operations).
    void setCallDelayMs(int ms) { m_delayMs = ms; }

    // What the reader was asked, for tests: one name per call.
    QList<QByteArray> calls() const;
    void clearCalls();
    bool rfOn() const { return m_rfOn; }
    int initCount() const { return m_inits; }
    int exitCount() const { return m_exits; }
    bool led1() const { return m_led1; }
    bool led2() const { return m_led2; }
    int beeps() const { return m_beeps; }

    int MF_GetDLL_Ver(QString& version) override;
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

private:
    int call(const char* name);
    bool cardReady() const;

    SimulatedMifareCard* m_card = nullptr;
    bool m_deviceAnswers = true;
    bool m_libraryAnswers = true;
    bool m_open = false;
    bool m_rfOn = true;
    bool m_halted = false;
    bool m_selected = false;
    bool m_led1 = false, m_led2 = false;
    int m_beeps = 0;
    int m_inits = 0, m_exits = 0;
    int m_reopenFailures = 0;
    std::atomic<int> m_delayMs{0};
    QByteArray m_key;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_calls;
};

} // namespace tavrik::devices
