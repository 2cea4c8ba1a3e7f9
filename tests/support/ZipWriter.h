// Test fixtures' zip files (workbooks made by hand), written with minizip.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <minizip/zip.h>

namespace tavrik::test {

class ZipWriter
{
public:
    explicit ZipWriter(const QString& path)
        : m_zip(zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE))
    {
    }
    ~ZipWriter() { close(); }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool isOpen() const { return m_zip != nullptr; }

    // Adds the entry `name` holding `data`, deflated.
    bool put(const char* name, const QByteArray& data)
    {
        if (!m_zip)
            return false;
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
            return false;
        const bool written =
            zipWriteInFileInZip(m_zip, data.constData(), unsigned(data.size())) == ZIP_OK;
        return zipCloseFileInZip(m_zip) == ZIP_OK && written;
    }

    // Adds the entry `name` holding `data` deflated, whose header says it unpacks to
    // `declaredSize` bytes: a file that lies about its parts.
    bool putDeclaring(const char* name, const QByteArray& data, quint64 declaredSize)
    {
        if (!m_zip)
            return false;
        // A raw deflate stream, as a zip entry holds it.
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            return false;
        QByteArray packed(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        const bool deflated = deflate(&z, Z_FINISH) == Z_STREAM_END;
        packed.truncate(qsizetype(z.total_out));
        deflateEnd(&z);
        zip_fileinfo info{};
        if (!deflated ||
            zipOpenNewFileInZip2_64(m_zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_COMPRESSION, 1, 0) != ZIP_OK)
            return false;
        const bool written =
            zipWriteInFileInZip(m_zip, packed.constData(), unsigned(packed.size())) == ZIP_OK;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        return zipCloseFileInZipRaw64(m_zip, declaredSize, crc) == ZIP_OK && written;
    }

    bool close()
    {
        if (!m_zip)
            return false;
        const bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
        m_zip = nullptr;
        return ok;
    }

private:
    zipFile m_zip;
};

} // namespace tavrik::test
