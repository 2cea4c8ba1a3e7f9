/*
 * Feeds 16-bit mono samples from memory to the default audio output as the registered tone sink.
 * One player at a time is held in g_player; play() hands the samples over to the application's
 * thread, where start() does the audio work.
 */
#include "platform/win/ui/QtTonePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <memory>

namespace tavrik::win::ui {

namespace {

// Plays on the thread of the application object; calls from other threads are queued there.
class QtTonePlayer : public QObject, public ToneSink
{
public:
    QtTonePlayer() { moveToThread(QCoreApplication::instance()->thread()); }

    void play(const QByteArray& samples, int sampleRate) override
    {
        QPointer<QtTonePlayer> self(this);
        // Runs at once if the caller is already on the player's thread. The capture holds its own
        // reference to the samples, so the caller may drop its array before a queued call runs.
        QMetaObject::invokeMethod(this, [self, samples, sampleRate] {
            if (self)
                self->start(samples, sampleRate);
        });
    }

private:
    void start(const QByteArray& samples, int sampleRate)
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return; // no sound system: silent, like a machine without a speaker
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return;
        // The old sink reads the old buffer through a bare pointer, so it is stopped before that
        // buffer is replaced.
        if (m_sink)
            m_sink->stop();
        m_buffer = std::make_unique<QBuffer>();
        m_buffer->setData(samples);
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_sink->start(m_buffer.get());
    }

    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
};

QtTonePlayer* g_player = nullptr;

} // namespace

void installQtTonePlayer()
{
    if (g_player || !QCoreApplication::instance())
        return;
    g_player = new QtTonePlayer;
    setToneSink(g_player);
}

void uninstallQtTonePlayer()
{
    if (!g_player)
        return;
    if (toneSink() == g_player)
        setToneSink(nullptr);
    // The player lives on the application's thread, so its deletion is left to that thread's event
    // loop.
    g_player->deleteLater();
    g_player = nullptr;
}

} // namespace tavrik::win::ui
