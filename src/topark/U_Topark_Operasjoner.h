#pragma once
// The archive's two operations on documents that the program runs itself rather than a stored
// procedure: "Topark_VisDokumenterForSammeSak" opens, as a list in a search form, the documents of
// a case of the first selected document; "Topark_TellFysiskeDokumenterOgSider" counts the distinct
// physical documents of the selection and their pages.
#include "meta/QIV_MetaData.h"
#include "contract/QIV_Application.h"

#include <QStringList>
#include <memory>

class TTopark;

class TOperation_VisDokumenterForSammeSak : public TQivOperationBase {
public:
    explicit TOperation_VisDokumenterForSammeSak(const QivRef<IQivDBServices>& i_dbServices);
    void Execute(const QivRef<IQivOperationArguments>& i_arguments) override;

private:
    QivRef<IQivDBServices> fDBServices;
};

class TOperation_TellFysiskeDokumenterOgSider : public TQivOperationBase {
public:
    explicit TOperation_TellFysiskeDokumenterOgSider(const QivRef<IQivDBServices>& i_dbServices);
    void Execute(const QivRef<IQivOperationArguments>& i_arguments) override;

private:
    QivRef<IQivDBServices> fDBServices;
};

// One run of the count: the selection's documents, each once, then their pages counted on the
// runner in the window for long work, where the user can stop it (a silent abort).
class TOperationJob_TellFysiskeDokumenterOgSider {
public:
    TOperationJob_TellFysiskeDokumenterOgSider(const QivRef<IQivDBServices>& i_dbServices,
                                               const QivRef<IQivOperationArguments>& i_arguments);
    ~TOperationJob_TellFysiskeDokumenterOgSider();
    void Run();
    int AntallFysiskeDokumenter() const { return fAntallFysiskeDokumenter; }
    int AntallSider() const { return fAntallSider; }

private:
    QivRef<IQivDBServices> fDBServices;
    QivRef<IQivOperationArguments> fArguments;
    QStringList fDokNrLest; // sorted
    int fAntallFysiskeDokumenter = 0;
    int fAntallSider = 0;
    std::unique_ptr<TTopark> fPakke;
};

// Registers both handlers with the operation system for the document table.
void ToparkRegisterOperations(const QivRef<IQivOperationSystem>& operationSystem, TQivMetaData_Table* table,
                              const QivRef<IQivDBServices>& dbServices);
// Opens the documents of one case as a list in a search form of the document table.
void ToparkVisDokumenterForSak(int sakId, const QivRef<IQivDBServices>& dbServices, TQivMetaData_Table* table);

// The application interface the document package received at its registration (the search form
// of the case's documents opens through its meta controller); null before and after.
void ToparkSetDokumentApplication(const QivRef<IQIVApplication>& AnApplication);
QivRef<IQIVApplication> ToparkDokumentApplication();

// The message of the count.
QString ToparkTellingText(int ADokumenter, int ASider);

inline const QString ToparkVisDokumenterOperation = QStringLiteral("Topark_VisDokumenterForSammeSak");
inline const QString ToparkTellOperation = QStringLiteral("Topark_TellFysiskeDokumenterOgSider");
inline const QString ToparkDokumentIkkeValgtText = QStringLiteral("Dokument ikke valgt.");
inline const QString ToparkFantIkkeSakerText = QStringLiteral("Merkelig situasjon. Fant ikke saker for dette dokumentet.");
inline const QString ToparkValgAvSakAvbruttText = QStringLiteral("Valg av sak avbrutt");
inline const QString ToparkVelgSakTitle = QStringLiteral("Velg sak");
inline const QString ToparkUgyldigDokNrText = QStringLiteral("«%1» er ikke et gyldig dokumentnummer.");
inline const QString ToparkTellerCaption = QStringLiteral("Telling av dokumenter og sider");
inline const QString ToparkTellerMessage = QStringLiteral("Teller sidene i %1 dokumenter");
