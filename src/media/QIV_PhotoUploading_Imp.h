#pragma once
// Sending local files to the media server, and the relations of media groups.
//
// The client cannot see the media server's disks: a file travels as a temporary BLOB through the
// caller's session, and the server package writes it to the file name that
// TMediaServer::GetDestPath chose. Nothing here commits or rolls back; the caller does, and a
// rollback undoes the stored file with the rows.
#include "media/QIV_PhotoUploading.h"

#include <QIODevice>
#include <QVector>

#include <memory>

class TMediaServer;

// Copies the local file to the server file name through the session of the services.
void QivPhotoUploading_SendFileToServer(const QivRef<IQivDBServices>& i_dbServices, const QString& i_localFileName,
                                        const QString& i_serverFileName);
// The local file opened for reading; a missing or unreadable file is an error naming it.
std::unique_ptr<QIODevice> QivPhotoUploading_OpenUploadStream(const QString& i_fileName);
// Sends the whole stream, from its beginning, to the server file name: a temporary BLOB on the
// session of the services, written a piece at a time and kept by the server as the file (freed
// on failure); a stream of at most a piece goes whole as the value of the call.
void QivPhotoUploading_WriteStreamToServer(const QivRef<IQivDBServices>& i_dbServices, QIODevice& i_stream,
                                           const QString& i_serverFileName);
// Uploads a raw file and registers it as a source file of a media object (a media file), or of a
// media group; stores the local file's bare name on it and answers the new media file's id.
int QivPhotoUploading_SetFileAsMediaSource(TMediaServer* i_mediaServer, const QivRef<IQivDBServices>& i_dbServices,
                                           const QString& i_localFileName, int i_tabellId, int i_mediaobjektId);
int QivPhotoUploading_SetFileAsMediagroupSource(TMediaServer* i_mediaServer,
                                                const QivRef<IQivDBServices>& i_dbServices,
                                                const QString& i_localFileName, int i_tabellId, int i_mediagruppeId);
// The relations of media groups: read once per run, through the services of the first caller.
void QivPhotoUploading_GetMediagruppeRoller(const QivRef<IQivDBServices>& i_dbServices,
                                            QivRef<IQivMediagruppeRelasjoner>& o_roller);
// Forgets the relations read, so that the next caller reads them again (for tests).
void QivPhotoUploading_ForgetMediagruppeRoller();

class TQivXMLHolder : public TInterfacedObject, public IQivXMLHolder {
public:
    explicit TQivXMLHolder(const QString& i_xml = QString()) : fXML(i_xml) {}
    QString GetXML() override { return fXML; }
    void SetXML(const QString& AValue) override { fXML = AValue; }

private:
    QString fXML;
};

class TQivMediagruppeRolle : public TInterfacedObject, public IQivMediagruppeRelasjon {
public:
    TQivMediagruppeRolle(int AID, const QString& ANavn, const QString& ABeskrivelse, bool AStandard)
        : fID(AID), fNavn(ANavn), fBeskrivelse(ABeskrivelse), fStandard(AStandard)
    {}
    int GetID() override { return fID; }
    QString GetNavn() override { return fNavn; }
    QString GetBeskrivelse() override { return fBeskrivelse; }
    bool GetStandard() override { return fStandard; }

private:
    int fID;
    QString fNavn;
    QString fBeskrivelse;
    bool fStandard;
};

class TQivMediagruppeRoller : public TInterfacedObject, public IQivMediagruppeRelasjoner {
public:
    int Count() override { return int(fList.size()); }
    void GetRelasjon(int AIndex, QivRef<IQivMediagruppeRelasjon>& ARelasjon) override;
    void Load(const QivRef<IQivDBServices>& ADBServices) override;
    void FindRelasjon(int AId, bool ARaiseIfMissing, QivRef<IQivMediagruppeRelasjon>& ARelasjon) override;
    void FillStrings(QStringList& AStrings, bool AWithIds, bool AIncludeAll, QVector<int>* AIds = nullptr) override;
    void Add(const QivRef<IQivMediagruppeRelasjon>& ARelasjon) { fList << ARelasjon; }

private:
    QVector<QivRef<IQivMediagruppeRelasjon>> fList;
};
