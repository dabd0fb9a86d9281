#pragma once
// The report catalogue: reports of the metadata schema per table, their formats and
// stylesheets, the "Rapporter" menu entries of a search view and running a report: the
// implementation runs in the database in a session of its own over the chosen objects, its
// XHTML is transformed in the database with the format's stylesheet and shown in the print
// preview.
#include "meta/QIV_MetaData.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class TLOBLocator;
class TOracleSession;
class TQivRapport;

class IQivReportStylesheet : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A51}")
    virtual QString GetName() = 0;
    virtual QString GetDisplayName() = 0;
    virtual QString GetURL() = 0;
    virtual bool GetLandscape() = 0;
};

class IQivReportStylesheets : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A52}")
    virtual QivRef<IQivReportStylesheet> FindStylesheet(const QString& i_name) = 0;
};

class IQivReportFormat : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A53}")
    virtual QString GetFormatName() = 0;
    virtual QString GetStylesheetName() = 0;
};

class IQivReportFormats : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A54}")
    virtual int Count() = 0;
    virtual QivRef<IQivReportFormat> GetItem(int i_index) = 0;
    virtual void LoadFromSQL(const QivRef<IQivDBServices>& i_dbServices, const QString& i_sql) = 0;
};

class IQivReport : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A55}")
    virtual QString GetName() = 0;
    virtual QString GetTitle() = 0;
    virtual QString GetSQLImplementation() = 0;
    virtual QivRef<IQivReportFormats> GetFormats() = 0;
    virtual TQivMetaData_Table* GetObjectType() = 0;
};

class IQivReportsForObjectType : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A56}")
    virtual TQivMetaData_Table* GetObjectType() = 0;
    virtual void Load() = 0;
    virtual int Count() = 0;
    virtual QivRef<IQivReport> GetItem(int i_index) = 0;
};

class IQivReports : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A57}")
    virtual QivRef<IQivReportStylesheets> GetStylesheets() = 0;
    virtual void Initialize(const QivRef<IQivDBServices>& i_dbServices) = 0;
};

class IQivReports_Internal : public virtual IInterface {
public:
    QIV_INTERFACE("{4D2A9B10-7C3E-4E1F-8A5B-6C9D0E1F2A58}")
    virtual TQivRapport* GetReportPackage() = 0;
    virtual TOracleSession* GetSession() = 0;
};

// ---------------------------------------------------------------------------------------------

class TQivReportStylesheet : public TInterfacedObject, public IQivReportStylesheet {
public:
    TQivReportStylesheet(TOracleDataSet* i_dset, const QString& i_name);
    QString GetName() override { return fName; }
    QString GetDisplayName() override { return fDisplayName; }
    QString GetURL() override { return fURL; }
    bool GetLandscape() override { return fLandscape; }

private:
    QString fName;
    QString fDisplayName;
    QString fURL;
    bool fLandscape = false;
};

class TQivReportStylesheets : public TInterfacedObject, public IQivReportStylesheets {
public:
    explicit TQivReportStylesheets(const QivRef<IQivDBServices>& i_dbServices);
    QivRef<IQivReportStylesheet> FindStylesheet(const QString& i_name) override;
    // How many times the database was asked (tests).
    int DatabaseLookups() const { return fDatabaseLookups; }

private:
    QivRef<IQivDBServices> fDBServices;
    QVector<QivRef<IQivReportStylesheet>> fStylesheets;
    QList<QPair<QString, int>> fStylesheetNameAndArrayIndex; // upper-cased name, index or -1
    int fDatabaseLookups = 0;
};

class TQivReportFormat : public TInterfacedObject, public IQivReportFormat {
public:
    TQivReportFormat(const QString& i_formatName, const QString& i_stylesheetName)
        : fFormatName(i_formatName), fStylesheetName(i_stylesheetName) {}
    QString GetFormatName() override { return fFormatName; }
    QString GetStylesheetName() override { return fStylesheetName; }

private:
    QString fFormatName;
    QString fStylesheetName;
};

class TQivReportFormats : public TInterfacedObject, public IQivReportFormats {
public:
    int Count() override { return fFormats.size(); }
    QivRef<IQivReportFormat> GetItem(int i_index) override { return fFormats.at(i_index); }
    void LoadFromSQL(const QivRef<IQivDBServices>& i_dbServices, const QString& i_sql) override;

private:
    QVector<QivRef<IQivReportFormat>> fFormats;
};

class TQivReport : public TInterfacedObject, public IQivReport {
public:
    explicit TQivReport(TQivMetaData_Table* i_objektType);
    QString GetName() override { return fName; }
    QString GetTitle() override { return fTitle; }
    QString GetSQLImplementation() override;
    QivRef<IQivReportFormats> GetFormats() override { return fFormats; }
    TQivMetaData_Table* GetObjectType() override;
    void SetName(const QString& i_name) { fName = i_name; }
    void SetTitle(const QString& i_title) { fTitle = i_title; }

private:
    QString fName;
    QString fTitle;
    QString fSQLImplementation;
    bool fHarLestImplementasjon = false;
    TQivMetaData_Table* fObjektType;
    QivRef<IQivReportFormats> fFormats;
};

class TQivReportsForObjectType : public TInterfacedObject, public IQivReportsForObjectType {
public:
    explicit TQivReportsForObjectType(TQivMetaData_Table* i_objektType);
    TQivMetaData_Table* GetObjectType() override { return fObjektType; }
    void Load() override;
    int Count() override { return fReports.size(); }
    QivRef<IQivReport> GetItem(int i_index) override { return fReports.at(i_index); }

private:
    QVector<QivRef<IQivReport>> fReports;
    TQivMetaData_Table* fObjektType;
};

class TQivReports : public TInterfacedObject, public IQivReports, public IQivReports_Internal {
public:
    TQivReports();
    ~TQivReports() override;
    QivRef<IQivReportStylesheets> GetStylesheets() override { return fStylesheets; }
    void Initialize(const QivRef<IQivDBServices>& i_dbServices) override;
    TQivRapport* GetReportPackage() override { return fReportPackage; }
    TOracleSession* GetSession() override;

private:
    QivRef<IQivReportStylesheets> fStylesheets;
    TQivRapport* fReportPackage = nullptr;
};

// The current metadata's report catalogue, or null.
QivRef<IQivReports> QivCurrentReportCatalogue();
// The text with the placeholder "[%name%]" (in any case) replaced by the value.
QString QivReplaceReportPlaceholder(const QString& i_text, const QString& i_name, const QString& i_value);
// The text of the LOB transformed in the database with the named stylesheet ("Identitet": as
// it is), in the session of the catalogue's package.
QString QivTransformWithStylesheet(TLOBLocator* i_lob, const QString& i_stylesheetName);
// The stylesheet a transform by that name uses, from the current catalogue: null for
// "Identitet" (any case), which transforms nothing; a name the catalogue lacks raises "Intern feil,
// fant ikke stylesheet for denne rapporten: " and the name.
QivRef<IQivReportStylesheet> QivFindTransformStylesheet(const QString& i_stylesheetName);
// The text of the LOB transformed with the stylesheet (null: as it is) through the package, in
// the package's session: on any thread, with a package of that thread's session.
QString QivApplyStylesheet(TLOBLocator* i_lob, const QivRef<IQivReportStylesheet>& i_stylesheet, TQivRapport* i_package);
// Makes the metadata model create its report catalogue, the tables their report lists, and
// initialise the catalogue at the end of loading. Does nothing while a report extension is registered.
void QivRegisterReportsWithMetaData();
