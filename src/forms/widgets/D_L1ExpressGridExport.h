#pragma once
// The one export of result grids to HTML and XLSX files: asks for the file, then writes it as a
// task in the progress-and-stop window (QIV_GridExport does the writing).
#include "basis/QIV_Interaction.h"
#include "forms/widgets/QIV_GridExport.h"

#include <QObject>
#include <QString>

class TQivTaskWindow;

// The save dialog of an export, asked through the user interaction: the caption, the filter and
// the default extension go in, the chosen file comes back in FileName.
class TQivSaveFileRequest : public TQivFormRequest {
public:
    QString Caption;
    QString Filter; // as QivQtFileFilter takes it
    QString DefaultSuffix;
    // In: the proposal (folder and name of the last export); out: the file chosen.
    QString FileName;
    bool ShowForm() override;
};

class TdmExpressGridExport : public QObject {
    Q_OBJECT
public:
    explicit TdmExpressGridExport(QObject* AOwner = nullptr);

    // Both answer whether the user chose a file, and then export as Export does. Only the marked
    // rows (ASaveAll false) need the sorting-and-grouping mode.
    bool MaybeSaveToHTML(TQivGrid* AGrid, bool ASaveAll);
    bool MaybeSaveToXLS(TQivGrid* AGrid, bool ASaveAll);

    // Starts writing the grid's rows to the file and returns at once: the rows are taken from the
    // grid (or a cursor over its query is prepared) now, and written off the GUI thread in the
    // progress-and-stop window returned, which tells how the export ended and shows its error
    // (the window frees itself when the user closes it). A stopped or failed export leaves no
    // file under the name, and a file that stood there stays as it was. What fails before the
    // writing starts raises here.
    TQivTaskWindow* Export(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat, const QString& AFileName);

    // The file the user last chose for an export in that format: this run's, else the one the
    // user's registry keeps from an earlier run; empty when there was none.
    QString LastFile(TQivExportFormat AFormat) const;

private:
    bool MaybeSave(TQivGrid* AGrid, bool ASaveAll, TQivExportFormat AFormat);
    QString fLastHtml, fLastXlsx;
};

// The program's one export module, made on first use.
TdmExpressGridExport* GetExpressGridExport();
