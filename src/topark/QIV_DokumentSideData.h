#pragma once
// The pages of one scanned document as local files, in page order, before they are stored: one
// entry per page file (a colour or grey page and its black-and-white copy share a page number), or
// one file for a document kept whole (a PDF).
#include <QList>
#include <QString>

#include <memory>

class TDokumentSideData {
public:
    int SideNr() const { return fSideNr; }
    void SetSideNr(int AValue) { fSideNr = AValue; }
    const QString& Filnavn() const { return fFilnavn; }
    void SetFilnavn(const QString& AValue) { fFilnavn = AValue; }
    bool ErSortHvitt() const { return fErSortHvitt; }
    void SetErSortHvitt(bool AValue) { fErSortHvitt = AValue; }

private:
    int fSideNr = 0;       // from 1
    QString fFilnavn;      // full name of the local page file
    bool fErSortHvitt = false;
};

class TDokumentSiderData {
public:
    TDokumentSiderData() = default;
    virtual ~TDokumentSiderData() = default;
    TDokumentSiderData(const TDokumentSiderData&) = delete;
    TDokumentSiderData& operator=(const TDokumentSiderData&) = delete;

    // A new page, appended; the list owns it.
    TDokumentSideData* AddNew();
    TDokumentSideData* GetItem(int AIndex) const { return fList.at(AIndex).get(); }
    TDokumentSideData* Items(int AIndex) const { return GetItem(AIndex); }
    int Count() const { return int(fList.size()); }
    // True for a document that is stored as one file and not as pages.
    virtual bool ErPdfEtcDokumentfil() const { return false; }

private:
    QList<std::shared_ptr<TDokumentSideData>> fList;
};

// A document stored as one file (a PDF): its page list stays empty.
class TPdfEtcDokumentData : public TDokumentSiderData {
public:
    explicit TPdfEtcDokumentData(const QString& i_filnavn) : fFilnavn(i_filnavn) {}
    const QString& Filnavn() const { return fFilnavn; }
    bool ErPdfEtcDokumentfil() const override { return true; }

private:
    QString fFilnavn;
};
