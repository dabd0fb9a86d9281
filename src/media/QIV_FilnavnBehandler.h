#pragma once
// Pairing of developed images and the raw files they were developed from. Image registration is
// handed a mixed list of files named alike (IMG_1.tif beside IMG_1.CR2); the pairs are made by
// bare name (without folder and extension, case ignored) with the two lists of accepted
// extensions that the media server publishes, each in order of preference.
//
// Every file that does not end up in a pair is accounted for: one of an unknown format in
// AntallFilerMedUkjenteFormater, one that lost to a better extension of the same name or to a
// file of the same name and extension in another folder in AntallUtelatteFiler; the overview
// names them after the pairs. A file whose extension stands in both lists fills one role only:
// the developed one, unless another file of its name can be the developed file.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFremkaltOgRawFilnavnPar {
public:
    TFremkaltOgRawFilnavnPar(const QString& AFremkaltFilnavn, const QString& ARawFilnavn)
        : fFremkaltFilnavn(AFremkaltFilnavn), fRawFilnavn(ARawFilnavn)
    {}
    // Full file names; empty when the pair has no such file (never both).
    const QString& FremkaltFilnavn() const { return fFremkaltFilnavn; }
    const QString& RawFilnavn() const { return fRawFilnavn; }

private:
    QString fFremkaltFilnavn;
    QString fRawFilnavn;
};

class TFilnavnBehandler {
public:
    // Pairs the files at once. The extension lists hold extensions without the point, compared
    // ignoring case; an empty entry stands for files without extension.
    TFilnavnBehandler(const QStringList& i_filnavnliste, const QStringList& i_aksepterteFremkalteFormater,
                      const QStringList& i_aksepterteRawFormater);

    int AntallFremkalteMedRaw() const { return fAntallFremkalteMedRaw; }
    int AntallRawUtenFremkalte() const { return fAntallRawUtenFremkalte; }
    int AntallFremkalteUtenRaw() const { return fAntallFremkalteUtenRaw; }
    int AntallFilerMedUkjenteFormater() const { return fAntallFilerMedUkjenteFormater; }
    int AntallUtelatteFiler() const { return int(fUtelatteFiler.size()); }
    int AntallPar() const { return int(fPar.size()); }
    // The files in all pairs.
    int AntallFiler() const;
    // The pair at a position, from 0.
    const TFremkaltOgRawFilnavnPar& Par(int AIndex) const;
    // The files of a known format left out, and those of unknown formats, in the order of their names.
    const QStringList& UtelatteFiler() const { return fUtelatteFiler; }
    const QStringList& UkjenteFiler() const { return fUkjenteFiler; }

    // For each pair in order its developed file, then its raw file; then each file left out
    // ("Utelatt: " and its name) and each of an unknown format ("Ukjent format: " and its name).
    void LagOversiktsliste(QStringList& i_destLines) const;

private:
    int fAntallFremkalteMedRaw = 0;
    int fAntallRawUtenFremkalte = 0;
    int fAntallFremkalteUtenRaw = 0;
    int fAntallFilerMedUkjenteFormater = 0;
    std::vector<TFremkaltOgRawFilnavnPar> fPar;
    QStringList fUtelatteFiler;
    QStringList fUkjenteFiler;
};
