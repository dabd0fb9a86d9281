#pragma once
// Workbooks (.xlsx) made by the tests: the parts of the container written by hand, so a test can
// make the files that occur (shared and inline strings, several sheets) as well as the broken and
// hostile ones. Link the test program with minizip.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>
#include <zip.h>
#include <zlib.h>

namespace KolvaneTest {

struct TZipPart {
    QString Path;
    QByteArray Data;
    // Set: the part's data is written as it stands, as packed data claiming this unpacked size.
    qint64 ClaimedSize = -1;
    uLong ClaimedCrc = 0;
    bool Stored = false; // written unpacked
};

// Writes the parts into a zip file of that name; false when the zip library failed.
inline bool WriteZip(const QString& AFileName, const std::vector<TZipPart>& AParts)
{
    zipFile z = zipOpen64(QFile::encodeName(AFileName).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    bool ok = true;
    for (const TZipPart& p : AParts) {
        zip_fileinfo info{};
        const bool raw = p.ClaimedSize >= 0;
        ok = ok && zipOpenNewFileInZip2_64(z, p.Path.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           p.Stored ? 0 : Z_DEFLATED, raw ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(z, p.Data.constData(), unsigned(p.Data.size())) == ZIP_OK;
        ok = ok && (raw ? zipCloseFileInZipRaw64(z, ZPOS64_T(p.ClaimedSize), p.ClaimedCrc)
                        : zipCloseFileInZip(z)) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

// Data packed the way a zip entry holds it (raw deflate).
inline QByteArray RawDeflate(const QByteArray& AData)
{
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(AData.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
    s.avail_in = uInt(AData.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(int(s.total_out));
    deflateEnd(&s);
    return out;
}

inline QByteArray XmlEscaped(const QString& AText) { return AText.toHtmlEscaped().toUtf8(); }

// The parts of a workbook whose sheets hold the given sheetData XML, in order, with the shared
// strings given (none: no shared-strings part).
inline std::vector<TZipPart> WorkbookParts(const std::vector<QByteArray>& ASheetData, const QStringList& AShared = {})
{
    std::vector<TZipPart> parts;
    parts.push_back({QStringLiteral("[Content_Types].xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    QByteArray sheets, rels;
    for (size_t i = 0; i < ASheetData.size(); ++i) {
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        sheets += "<sheet name=\"Ark" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                             ASheetData[i] + "</sheetData></worksheet>"});
    }
    if (!AShared.isEmpty()) {
        rels += "<Relationship Id=\"rIdS\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
        QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const QString& s : AShared)
            sst += "<si><t>" + XmlEscaped(s) + "</t></si>";
        parts.push_back({QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>"});
    }
    parts.push_back({QStringLiteral("xl/workbook.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                         sheets + "</sheets></workbook>"});
    parts.push_back({QStringLiteral("xl/_rels/workbook.xml.rels"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                         rels + "</Relationships>"});
    return parts;
}

// One row of inline-string cells from column A (empty texts leave their cell out).
inline QByteArray InlineRow(int ARow, const QStringList& ACells)
{
    QByteArray r = "<row r=\"" + QByteArray::number(ARow) + "\">";
    for (int c = 0; c < ACells.size(); ++c) {
        if (ACells[c].isEmpty())
            continue;
        QByteArray ref;
        for (int n = c + 1; n > 0; n = (n - 1) / 26)
            ref.prepend(char('A' + (n - 1) % 26));
        r += "<c r=\"" + ref + QByteArray::number(ARow) + "\" t=\"inlineStr\"><is><t>" + XmlEscaped(ACells[c]) +
             "</t></is></c>";
    }
    return r + "</row>";
}

// A workbook file in a folder of the test's own: the path, kept while the object lives.
class TWorkbookFile {
public:
    explicit TWorkbookFile(const std::vector<TZipPart>& AParts, const QString& AName = QStringLiteral("liste.xlsx"))
        : fPath(fDir.filePath(AName))
    {
        fOk = WriteZip(fPath, AParts);
    }
    const QString& Path() const { return fPath; }
    bool Ok() const { return fOk; }
    QByteArray Bytes() const
    {
        QFile f(fPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir fDir;
    QString fPath;
    bool fOk = false;
};

} // namespace KolvaneTest
