/*
 * Seals the branch password with libsodium's secretbox and opens it again, using a key read from a
 * file or made on first use. loadOrCreate() is the way to an object, as the constructor is
 * private, and it initialises libsodium first, so seal() and open() can rely on that. The text
 * from seal() carries a prefix by which open() tells it from a clear password. Losing or replacing
 * the key file makes every text sealed with the old key unreadable.
 */
#include "exchange/centre/CentrePassword.h"

#include "platform/station/IniFile.h"
#include "platform/station/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace tavrik::exchange::centre {

namespace {

const QString kSealedPrefix = QStringLiteral("sealed1:");

void initSodium()
{
    // sodium_init() gives 0 the first time, 1 when already initialised and -1 on failure. The
    // result is kept, so after a failure each later call raises too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("libsodium could not be initialised"));
}

} // namespace

QString CentrePasswordKey::defaultPath()
{
    return QFileInfo(app::SettingsFilePath()).dir().filePath(QStringLiteral("CentreKey.bin"));
}

CentrePasswordKey CentrePasswordKey::loadOrCreate(const QString& path)
{
    initSodium();
    if (QFileInfo::exists(path)) {
        // Checked before the file is opened, so a key that others can read is refused rather than
        // used.
        if (app::IniFile::othersCanRead(path))
            throw Error(QStringLiteral("The centre key file ") + path +
                        QStringLiteral(" may be read by other users; it is not used until its "
                                       "mode is 0600"));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                        f.errorString());
        // Asks for one byte more than a key, so that a file that is too long shows up as 33 bytes
        // instead of passing as 32.
        const QByteArray key = f.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() != crypto_secretbox_KEYBYTES)
            throw Error(QStringLiteral("The centre key file ") + path +
                        QStringLiteral(" does not hold a key"));
        return CentrePasswordKey(key);
    }
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    // QSaveFile puts the file in place only at commit(), so a failed write leaves no partial key
    // behind. The permissions are narrowed before the key bytes are written.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(key) != key.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                    f.errorString());
    return CentrePasswordKey(key);
}

bool CentrePasswordKey::isSealed(const QString& stored)
{
    return stored.startsWith(kSealedPrefix);
}

QString CentrePasswordKey::seal(const QString& password) const
{
    const QByteArray plain = password.toUtf8();
    // Layout: 24 bytes of nonce, 16 of authentication tag, then the encrypted text. An 8-byte
    // password gives 48 bytes, 64 base64 characters and, with the prefix, a stored text of 72.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A fresh nonce each time makes two seals of one password differ, so stored texts cannot be
    // compared to see whether passwords match.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(m_key.constData()));
    return kSealedPrefix + QString::fromLatin1(box.toBase64());
}

QString CentrePasswordKey::open(const QString& stored, bool* wasClear) const
{
    if (wasClear)
        *wasClear = !isSealed(stored);
    if (!isSealed(stored))
        return stored;
    // Bad base64 yields an empty array, which the size check below turns into the "damaged" error.
    const QByteArray box = QByteArray::fromBase64(stored.mid(kSealedPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Exactly 40 bytes is valid: it is a sealed empty password.
    if (box.size() < overhead)
        throw Error(QStringLiteral("the stored centre password is damaged"));
    QByteArray plain(box.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // The tag is verified before anything is decrypted, so a wrong key and an altered text end in
    // the same error.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(m_key.constData())) != 0)
        throw Error(QStringLiteral("the stored centre password was not sealed with this "
                                   "station's centre key"));
    return QString::fromUtf8(plain);
}

} // namespace tavrik::exchange::centre
