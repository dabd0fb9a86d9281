#pragma once
// The shared types of the photo and document upload: the exception for a problem with one file of
// a batch, the holder of an XML text, the relations a media group can have to an object, and the
// interfaces that viewers with media implement. The transfer of a local file to the media server
// and the relation list are in QIV_PhotoUploading_Imp.h.
#include "basis/QIV_Basis.h"
#include "platform/common/QivException.h"
#include "platform/common/QivInterface.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A problem with one file of a batch (missing, or of a format the server does not take): the
// batch reports it and goes on or stops as the user chose.
class EEnkeltBildeProblem : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EEnkeltBildeProblem"; }
};

// An XML text handed from one part to another (the initial values of a new card).
class IQivXMLHolder : public virtual IInterface {
public:
    QIV_INTERFACE("{E9A25394-3FC5-4ED9-BF56-56AA3751D6BC}")
    virtual QString GetXML() = 0;
    virtual void SetXML(const QString& AValue) = 0;
};

// One relation (role) that a media group can have to an object.
class IQivMediagruppeRelasjon : public virtual IInterface {
public:
    QIV_INTERFACE("{4737A3BD-3CAA-4F4D-8E72-723DC1FEDF42}")
    virtual int GetID() = 0;
    virtual QString GetNavn() = 0;
    virtual QString GetBeskrivelse() = 0;
    virtual bool GetStandard() = 0;
};

// Every relation, in the order the database gave them.
class IQivMediagruppeRelasjoner : public virtual IInterface {
public:
    QIV_INTERFACE("{C694BDC0-39C8-425D-9826-DC4EC71482B2}")
    virtual int Count() = 0;
    virtual void GetRelasjon(int AIndex, QivRef<IQivMediagruppeRelasjon>& ARelasjon) = 0;
    virtual void Load(const QivRef<IQivDBServices>& ADBServices) = 0;
    // The first relation with the id; none when there is no such relation, and then an internal
    // error when ARaiseIfMissing.
    virtual void FindRelasjon(int AId, bool ARaiseIfMissing, QivRef<IQivMediagruppeRelasjon>& ARelasjon) = 0;
    // Appends the names of the standard relations (all of them with AIncludeAll) to AStrings, and
    // with AWithIds each one's id to AIds, item for item, as the services' FillStrings gives its
    // objects. Neither list is cleared first.
    virtual void FillStrings(QStringList& AStrings, bool AWithIds, bool AIncludeAll, QVector<int>* AIds = nullptr) = 0;
};

// What the media frames ask of the viewer that hosts them.
class IQivPhotoUploading_ExternalObjectViewer : public virtual IInterface {
public:
    QIV_INTERFACE("{E3EA0C4D-347D-4CB2-89E3-271463C5EDC3}")
    // Shows the current object again (after media were linked, uploaded or removed).
    virtual void RefreshObject() = 0;
    // An object is open (its id is not empty).
    virtual bool HasObject() = 0;
    // The id of the open object as text, empty for none.
    virtual void GetObjectID(QString& o_id) = 0;
    // Stores the viewer's pending edits before media are added to the object.
    virtual void SaveChanges() = 0;
};

// Edits the custom data that a photo schema's package adds to an upload.
class IQivPhotoUploadingCustomDataProvider : public virtual IInterface {
public:
    QIV_INTERFACE("{D2E71D69-2B05-4080-9BEB-8DCE2A630EC0}")
    virtual void EditCustomData(const QivRef<IInterface>& i_customData, QivRef<IInterface>& o_customData) = 0;
};

// The handler the automatic upload is given: it is passed as null, and nothing implements it.
class IQivPhotoUploadingHandler : public virtual IInterface {
public:
    QIV_INTERFACE("{75AD8097-FF64-44F7-827D-D67160B02C93}")
};
