#include "media/QIV_FilnavnBehandler.h"

#include "basis/L1String.h"
#include "platform/common/QivException.h"

#include <QLocale>

#include <algorithm>

namespace {

// The rank of the extension in the list (its place, the first counting), or -1.
int Rank(const QStringList& AList, const QString& AExtension)
{
    for (int i = 0; i < AList.size(); ++i)
        if (AList.at(i).compare(AExtension, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

struct TFil {
    QString key;  // the bare name in lower case, composed (NFC)
    QString name; // the full name
    int developed = -1;
    int raw = -1;
};

// The best-ranked of the files by ARank (the first of equals), leaving out AExcept and, with
// ASingleRoleOnly, the files whose extension stands in both lists.
const TFil* Best(const std::vector<const TFil*>& AFiles, int TFil::*ARank, const TFil* AExcept = nullptr,
                 bool ASingleRoleOnly = false)
{
    const TFil* best = nullptr;
    for (const TFil* f : AFiles) {
        if (f == AExcept || f->*ARank < 0 || (ASingleRoleOnly && f->developed >= 0 && f->raw >= 0))
            continue;
        if (!best || f->*ARank < best->*ARank)
            best = f;
    }
    return best;
}

} // namespace

TFilnavnBehandler::TFilnavnBehandler(const QStringList& i_filnavnliste, const QStringList& i_aksepterteFremkalteFormater,
                                     const QStringList& i_aksepterteRawFormater)
{
    std::vector<TFil> files;
    files.reserve(size_t(i_filnavnliste.size()));
    const QLocale locale;
    for (const QString& line : i_filnavnliste) {
        TFil f;
        f.name = line;
        // Names are compared as written, whichever way the file system or the camera composed
        // their letters: "Ä" as one character or as "A" and a combining mark are one name.
        const QString name = L1ExtractFileName(line).normalized(QString::NormalizationForm_C);
        const QString bare = L1RemoveFileExt(name);
        f.key = locale.toLower(bare);
        const QString extension = bare.size() < name.size() ? name.mid(bare.size() + 1) : QString();
        f.developed = Rank(i_aksepterteFremkalteFormater, extension);
        f.raw = Rank(i_aksepterteRawFormater, extension);
        files.push_back(f);
    }
    std::stable_sort(files.begin(), files.end(), [](const TFil& a, const TFil& b) { return a.key < b.key; });

    for (size_t start = 0; start < files.size();) {
        size_t end = start + 1;
        while (end < files.size() && files[end].key.compare(files[start].key, Qt::CaseInsensitive) == 0)
            ++end;
        std::vector<const TFil*> run;
        for (size_t i = start; i < end; ++i) {
            if (files[i].developed < 0 && files[i].raw < 0) {
                ++fAntallFilerMedUkjenteFormater;
                fUkjenteFiler << files[i].name;
            } else {
                run.push_back(&files[i]);
            }
        }
        // A file of both kinds is the developed one only when no file of one kind alone can be.
        const TFil* developed = Best(run, &TFil::developed, nullptr, true);
        if (!developed)
            developed = Best(run, &TFil::developed);
        const TFil* raw = Best(run, &TFil::raw, developed);
        if (developed || raw)
            fPar.emplace_back(developed ? developed->name : QString(), raw ? raw->name : QString());
        for (const TFil* f : run)
            if (f != developed && f != raw)
                fUtelatteFiler << f->name;
        start = end;
    }

    for (const TFremkaltOgRawFilnavnPar& p : fPar) {
        if (!p.FremkaltFilnavn().isEmpty() && !p.RawFilnavn().isEmpty())
            ++fAntallFremkalteMedRaw;
        else if (!p.FremkaltFilnavn().isEmpty())
            ++fAntallFremkalteUtenRaw;
        else
            ++fAntallRawUtenFremkalte;
    }
}

int TFilnavnBehandler::AntallFiler() const
{
    return 2 * fAntallFremkalteMedRaw + fAntallFremkalteUtenRaw + fAntallRawUtenFremkalte;
}

const TFremkaltOgRawFilnavnPar& TFilnavnBehandler::Par(int AIndex) const
{
    if (AIndex < 0 || AIndex >= AntallPar())
        throw Exception(QStringLiteral("Listeindeks utenfor grensene (%1)").arg(AIndex));
    return fPar[size_t(AIndex)];
}

void TFilnavnBehandler::LagOversiktsliste(QStringList& i_destLines) const
{
    for (const TFremkaltOgRawFilnavnPar& p : fPar) {
        if (!p.FremkaltFilnavn().isEmpty())
            i_destLines << p.FremkaltFilnavn();
        if (!p.RawFilnavn().isEmpty())
            i_destLines << p.RawFilnavn();
    }
    for (const QString& f : fUtelatteFiler)
        i_destLines << QStringLiteral("Utelatt: ") + f;
    for (const QString& f : fUkjenteFiler)
        i_destLines << QStringLiteral("Ukjent format: ") + f;
}
