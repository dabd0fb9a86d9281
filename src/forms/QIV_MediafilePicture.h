#pragma once
// Opening the picture of a media file from the forms: the result grid's picture cells and the
// object HTML view ask through the interaction service, and the picture viewer of the media
// layer (a layer above the forms) answers the request.
//
//   QivShowMediafilePicture(services, QivMediafileOfObject(services, table, id));
#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"

class TQivMetaData_Table;

inline const QString QivNoMediafileText = QStringLiteral("Ingen mediafil tilgjengelig.");

// Shows one media file's picture; the picture viewer registers the form.
class TQivShowMediafilePictureRequest : public TQivFormRequest {
public:
    bool ShowForm() override { return QivShowRegisteredForm(*this); }
    bool AsksNothing() const override { return true; }
    QivRef<IQivDBServices> Services;
    qint64 MediafileId = 0;
};

// The media file whose picture an object shows: a media file is itself; a media group unit and an
// object of a table with a media group unit (a photo card) show the unit's display file. 0 when
// the object has none (or its table carries no media group).
qint64 QivMediafileOfObject(const QivRef<IQivDBServices>& AServices, TQivMetaData_Table* ATable, const QString& AObjectId);

// Shows the media file's picture in the picture viewer; no media file (0 or below) raises
// "Ingen mediafil tilgjengelig.".
void QivShowMediafilePicture(const QivRef<IQivDBServices>& AServices, qint64 AMediafileId);
