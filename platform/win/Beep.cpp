/*
 * Synthesizes short sine beeps in memory and hands them to whichever sink is installed.
 * PlaySystemSound picks a pitch and length, PlayBeep checks the range and caps the length, and
 * MakeTone renders 16-bit samples. With no sink set, a beep is dropped silently.
 */
#include "platform/win/Beep.h"

#include <QtEndian>
#include <atomic>
#include <cmath>
#include <numbers>

namespace tavrik::win {

namespace {
std::atomic<ToneSink*> g_sink{nullptr};
}

ToneSink* setToneSink(ToneSink* sink)
{
    return g_sink.exchange(sink);
}

ToneSink* toneSink()
{
    return g_sink.load();
}

QByteArray MakeTone(int frequencyHz, int durationMs, int sampleRate)
{
    if (frequencyHz <= 0 || durationMs <= 0 || sampleRate <= 0)
        return {};
    // Widened before multiplying to avoid int overflow. For example, 100 ms at 8000 Hz gives 800
    // samples, 1600 bytes and fades of 40 samples.
    const qint64 samples = qint64(durationMs) * sampleRate / 1000;
    QByteArray out(samples * 2, Qt::Uninitialized);
    // 5 ms fades at both ends keep the speaker from clicking.
    const qint64 fade = std::max<qint64>(1, std::min<qint64>(samples / 4, sampleRate / 200));
    const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    for (qint64 i = 0; i < samples; ++i) {
        // Half of full scale, so peaks stay near 16384, inside the qint16 range.
        double gain = 0.5;
        if (i < fade)
            gain *= double(i) / fade;
        else if (samples - 1 - i < fade)
            gain *= double(samples - 1 - i) / fade;
        const auto v = static_cast<qint16>(std::lround(std::sin(step * i) * gain * 32767.0));
        qToLittleEndian(v, out.data() + i * 2);
    }
    return out;
}

void PlayBeep(int frequencyHz, int durationMs)
{
    // (0, 0) switched the old PC speaker off; the tone here ends by itself.
    if (frequencyHz < 19 || frequencyHz > 20000 || durationMs <= 0)
        return;
    // Loaded once, so the null check and the call use the same pointer even if the sink is swapped
    // in between.
    ToneSink* sink = g_sink.load();
    if (!sink)
        return;
    // The cap of 10 seconds bounds the buffer MakeTone allocates.
    sink->play(MakeTone(frequencyHz, std::min(durationMs, 10000)), kToneSampleRate);
}

void PlaySystemSound(SystemSound sound)
{
    switch (sound) {
    case SystemSound::Exclamation:
        PlayBeep(880, 180);
        break;
    case SystemSound::Hand:
        PlayBeep(330, 300);
        break;
    case SystemSound::Question:
        PlayBeep(660, 150);
        break;
    case SystemSound::Asterisk:
        PlayBeep(1040, 150);
        break;
    case SystemSound::Default:
        PlayBeep(750, 120);
        break;
    }
}

} // namespace tavrik::win
