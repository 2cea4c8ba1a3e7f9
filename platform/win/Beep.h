#pragma once

// Tones of the sale counter and the message boxes. The tone is generated here and handed to
// a sink that plays it through the sound system (the Qt Multimedia sink of platform/win/ui,
// installed by the application); without a sink nothing sounds.

#include <QByteArray>

namespace tavrik::win {

class ToneSink
{
public:
    virtual ~ToneSink() = default;
    // 16-bit signed little-endian mono samples at `sampleRate`; replaces what is playing.
    virtual void play(const QByteArray& samples, int sampleRate) = 0;
};

// Installs the sink (not owned; nullptr removes it) and answers the previous one.
ToneSink* setToneSink(ToneSink* sink);
ToneSink* toneSink();

constexpr int kToneSampleRate = 22050;

// A sine tone with short fades (no clicks): duration x rate / 1000 samples.
QByteArray MakeTone(int frequencyHz, int durationMs, int sampleRate = kToneSampleRate);

// Plays a tone without waiting for it. A frequency below 19 Hz or above 20000 Hz or a
// duration of 0 plays nothing; PlayBeep(0, 0) is the "speaker off" call and does nothing.
void PlayBeep(int frequencyHz, int durationMs);

// The system sounds of the message boxes.
enum class SystemSound
{
    Default,
    Exclamation,
    Hand,
    Question,
    Asterisk
};
void PlaySystemSound(SystemSound sound);

} // namespace tavrik::win
