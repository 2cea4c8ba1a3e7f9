#pragma once

// The branch's password at the centre (BrPass) kept sealed at rest: the stored text is
// "sealed1:" and base64 of a nonce and the password encrypted and authenticated with a key that
// lives outside the database, in a file only its owner may read (as the card sector keys are
// kept). The clear password exists only in memory while a request is built; it is never logged
// or shown.

#include "platform/base/Error.h"

#include <QByteArray>
#include <QString>

namespace tavrik::exchange::centre {

class CentrePasswordKey
{
public:
    // The key file beside the settings file.
    static QString defaultPath();
    // The key of `path`, made (32 random bytes, mode 0600) when the file does not exist; raises
    // Error when the file may be read by group or others, or cannot be read or made.
    static CentrePasswordKey loadOrCreate(const QString& path);

    static bool isSealed(const QString& stored);
    QString seal(const QString& password) const;
    // The password of a stored text. A text that is not sealed (kept before sealing, or typed
    // into the table by hand) is answered as it is with *wasClear set, so that the caller seals
    // it on its next write; a sealed text that this key did not seal raises Error.
    QString open(const QString& stored, bool* wasClear = nullptr) const;

private:
    explicit CentrePasswordKey(QByteArray key) : m_key(std::move(key)) {}
    QByteArray m_key;
};

} // namespace tavrik::exchange::centre
