/*
 * Turns cashier credentials into the forms the database keeps, and checks a typed password against
 * a stored hash. Making and checking a hash both start libsodium first and work on the UTF-8 bytes
 * of the password, so the two sides must keep the same encoding. The user name is scrambled with
 * fixed keys instead of hashed, which lets AddCashier look a name up by comparing keys.
 */
#include "database/procedures/login_password.h"

#include "common/TextRoutines.h"
#include "platform/base/Error.h"

#include <sodium.h>

namespace tavrik::database {

namespace {

// The static result is computed once, on the first call, and kept; after a failure each later call
// throws again. sodium_init answers 1 when the library is already initialised, hence the test for
// 0 or more.
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("libsodium could not be initialised"));
}

// The keys the installation's user names are scrambled with; tavrik-admin and the login
// share them through CashierUserNameKey.
constexpr std::uint64_t kUserNameStartKey = 0x5441565249u;
constexpr std::uint64_t kUserNameMultiplier = 0x2545F4914F6CDD1Du;
constexpr std::uint64_t kUserNameAddend = 0x1405u;

// The standard strength: OWASP's Argon2id recommendation that a till PC affords.
constexpr unsigned long long kStandardOpsLimit = 3;
// 64 * 1024 * 1024 = 67,108,864 bytes.
constexpr std::size_t kStandardMemLimit = 64u * 1024u * 1024u;

} // namespace

QString pwdencrypt(const QString& password, PasswordStrength strength)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool interactive = strength == PasswordStrength::Interactive;
    // The string made carries its own random salt and limits, so two hashes of one password differ
    // and only pwdcompare can match them.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : kStandardOpsLimit,
                          interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : kStandardMemLimit) !=
        0)
        throw Error(QStringLiteral("a password hash could not be made (out of memory)"));
    return QString::fromLatin1(out);
}

bool pwdcompare(const QString& password, const QVariant& hash)
{
    if (hash.isNull() || !hash.isValid())
        return false;
    const QByteArray stored = hash.toString().toLatin1();
    // STRBYTES counts the closing zero byte, so a hash string must be shorter than it.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES ||
        !stored.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

QString CashierUserNameKey(const QString& typedName)
{
    // The system's code page is UTF-8 here.
    return QString::fromLatin1(
        ScrambleText(typedName.toUtf8(), kUserNameStartKey, kUserNameMultiplier, kUserNameAddend)
            .toHex()
            .toUpper());
}

} // namespace tavrik::database
