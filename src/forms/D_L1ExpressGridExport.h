#pragma once
// The one export of result grids to HTML and XLSX files: asks for the file, then writes it with
// progress and a stop button (QIV_GridExport does the writing).
#include "basis/QIV_Interaction.h"
#include "forms/QIV_GridExport.h"

#include <QObject>
#include <QString>

// The save dialog of an export, asked through the user interaction: the caption, the filter and
// the default extension go in, the chosen file comes back in FileName.
class TQivSaveFileRequest : public TQivFormRequest {
public:
    QString Caption;
    QString Filter;
    QString DefaultSuffix;
    // In: the proposal (folder and name of the last export); out: the file chosen.
    QString FileName;
    bool ShowForm() override;
};

class TdmExpressGridExport : public QObject {
    Q_OBJECT
public:
    explicit TdmExpressGridExport(QObject* AOwner = nullptr);

    // Both answer whether the user chose a file; a failing export raises its error, a stopped one
    // the silent abort. Only the marked rows (ASaveAll false) need the sorting-and-grouping mode.
    bool MaybeSaveToHTML(TQivGrid* AGrid, bool ASaveAll);
    bool MaybeSaveToXLS(TQivGrid* AGrid, bool ASaveAll);

    // Writes the grid's rows to the file with progress and stop, as the two above do after the
    // dialog.
    void Export(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat, const QString& AFileName);

private:
    bool MaybeSave(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat);
    QString fLastHtml, fLastXlsx;
};

// The program's one export module, made on first use.
TdmExpressGridExport* GetExpressGridExport();
