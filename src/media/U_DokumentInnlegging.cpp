/*
 * Decides whether a file may be registered as a document, by name, size and first bytes; the
 * second function turns the exceptions into a yes or no.
 */
#include "media/U_DokumentInnlegging.h"

#include "media/QIV_PhotoUploading.h"

#include <QFile>
#include <QFileInfo>

void CheckSupportedDocumentFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Lower case lets "Rapport.PDF" pass.
    const QString ext = info.suffix().toLower();
    const QString refused =
        QStringLiteral("Vi støtter (foreløpig?) ikke filformatet ") + ext + QStringLiteral(" for dokumenter.");
    if (ext != QStringLiteral("pdf"))
        throw EEnkeltBildeProblem(refused);
    // The name has passed; without a file there is no content to test.
    if (!info.exists())
        return;
    if (info.size() == 0)
        throw EEnkeltBildeProblem(QStringLiteral("Filen er tom: ") + fileName);
    // A PDF starts with its header, which readers look for within the first kilobyte.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EEnkeltBildeProblem(QStringLiteral("Kan ikke lese filen: ") + fileName);
    if (!file.read(1024).contains("%PDF-"))
        throw EEnkeltBildeProblem(refused);
}

bool IsSupportedDocumentFile(const QString& fileName)
{
    try {
        CheckSupportedDocumentFile(fileName);
        return true;
    } catch (...) {
        // Any exception means no, and its message is lost.
        return false;
    }
}
