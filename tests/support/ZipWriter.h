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
