/*
 * Keeps the version list and its package list as a master and detail pair of datasets, each shown
 * through a TQivVersionGridModel. An edit in the grid goes from setData through Post to the
 * OnApplyRecord handler, which writes the role with its own SQL; a deletion takes the same
 * handler. Both are committed on the session right after, and rolled back on failure. The models
 * do not notice when a dataset is reopened or its master row moves, so Reset has to follow such a
 * change.
 */
#include "shell/QIV_VersionControlData.h"

#include "basis/QIV_Basis.h"
#include "basis/QIV_Interaction.h"
#include "basis/QIV_UserText.h"
#include "basis/QIV_Utilities.h"
#include "platform/oracle/OracleDataSet.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_DynamicModuleVersionControl.h"
#include "shell/QIV_ShowMessage.h"

#include <QFileInfo>

namespace {

// Finds the row by its rowid, which is why the select of Versions includes that column.
const QString UpdateRole = QStringLiteral("update app__app_versjonar set ktrl#les_rolle = :les_rolle where rowid = :row_id");
// One block deletes the package links first and then the version they refer to. It does not
// commit; DeleteCurrentVersion does.
const QString DeleteVersion = QStringLiteral(
    "begin delete from app__app_pakke_ver_kpl where app_id = :app_id and app_versjon = :app_versjon; delete from "
    "app__app_versjonar where app_id = :app_id and versjon = :app_versjon; end; ");

} // namespace

TQivVersionGridModel::TQivVersionGridModel(TOracleDataSet* ADataSet, QVector<TColumn> AColumns, QObject* AParent)
    : QAbstractTableModel(AParent), fDataSet(ADataSet), fColumns(std::move(AColumns))
{
}

// Nothing happens between the two calls because the data has already changed in the dataset. They
// make the attached views drop what they know and read rows and cells again.
void TQivVersionGridModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TQivVersionGridModel::rowCount(const QModelIndex& AParent) const
{
    // A table's cells have no children, so a valid parent gives 0. A closed or destroyed dataset
    // gives an empty grid.
    return AParent.isValid() || !fDataSet || !fDataSet->Active() ? 0 : fDataSet->RecordCount();
}

int TQivVersionGridModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(fColumns.size());
}

QVariant TQivVersionGridModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || !fDataSet || !fDataSet->Active() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
        return QVariant();
    const TColumn& c = fColumns.at(AIndex.column());
    // A column whose field is not in the dataset shows empty cells instead of failing.
    const TOracleField* field = fDataSet->FindField(c.Field);
    if (!field)
        return QVariant();
    // The cell is read by row number, without the SetRecNo that SelectVersion uses to choose the
    // current version.
    const QVariant value = fDataSet->FieldValue(AIndex.row(), field->Index());
    // A null version is tested before the conversion, so it shows as an empty cell and not as a
    // version number.
    if (c.Version)
        return value.isNull() ? QVariant() : QVariant(FileVersionToText(TOracleQuery::VariantToInteger(value)));
    return value.toString();
}

QVariant TQivVersionGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Row headers and other roles are left to the base class, which numbers the rows.
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < fColumns.size())
        return fColumns.at(ASection).Caption;
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TQivVersionGridModel::flags(const QModelIndex& AIndex) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(AIndex);
    if (AIndex.isValid() && fColumns.at(AIndex.column()).EditLength > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TQivVersionGridModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole)
{
    if (!AIndex.isValid() || ARole != Qt::EditRole || !fDataSet)
        return false;
    const TColumn& c = fColumns.at(AIndex.column());
    if (c.EditLength <= 0)
        return false;
    // Blanks are removed before the cut, so they do not use up the length: with an EditLength of
    // 30, a trimmed text of 34 characters keeps its first 30.
    const QString text = AValue.toString().trimmed().left(c.EditLength);
    TOracleSession* session = fDataSet->Session();
    try {
        // Edit works on the current record, so the edited row must be made current first.
        fDataSet->SetRecNo(AIndex.row());
        fDataSet->Edit();
        // An emptied cell is stored as null, not as an empty text.
        fDataSet->FieldByName(c.Field)->SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        fDataSet->Post();
        session->Commit();
    } catch (const std::exception& e) {
        // The failure may come before Edit, during Post or in Commit, so the edit is cancelled
        // only if it is still open. A rollback that fails too is ignored, so that the user sees
        // the first error.
        if (fDataSet->State() != dsBrowse)
            fDataSet->Cancel();
        try {
            session->Rollback();
        } catch (const std::exception&) {
        }
        QivShowMessage(QivUserText(e), mtError);
        return false;
    }
    // Signals the whole row, from the first column to the last.
    Q_EMIT dataChanged(index(AIndex.row(), 0), index(AIndex.row(), columnCount() - 1));
    return true;
}

// ---------------------------------------------------------------------------------------------

TQivVersionControlData::TQivVersionControlData(TQivModuleVersionControl* AController, QObject* AParent)
    : QObject(AParent), fController(AController)
{
    QIV_ASSERT(AController != nullptr);
    TOracleSession* session = fController->Session();

    Versions = new TOracleDataSet(this);
    Versions->SetSession(session);
    Versions->AddSQL(QStringLiteral("select app_id, versjon, ktrl#les_rolle, rowid"));
    Versions->AddSQL(QStringLiteral("from app__app_versjonar"));
    Versions->AddSQL(QStringLiteral("where app_id = upper(:app_id)"));
    Versions->AddSQL(QStringLiteral("order by versjon desc"));
    Versions->DeclareVariable(QStringLiteral("app_id"), otString);
    Versions->RefreshAfterPost = false;
    // Replaces the dataset's own writing of changes. A modification saves the role alone, so a
    // change to another field would not reach the database; a deletion takes the links along; an
    // insertion is refused with an exception.
    Versions->OnApplyRecord = [](TOracleDataSet* ADataSet, TUpdateKind AKind, QString& ARowId, bool& AHandled) {
        AHandled = true;
        TOracleQuery q;
        q.SetSession(ADataSet->Session());
        switch (AKind) {
        case ukModify:
            q.SetSQL(UpdateRole);
            q.DeclareVariable(QStringLiteral("les_rolle"), otString);
            q.DeclareVariable(QStringLiteral("row_id"), otString);
            q.SetVariable(QStringLiteral("les_rolle"), ADataSet->FieldByName(QStringLiteral("KTRL#LES_ROLLE"))->Value());
            q.SetVariable(QStringLiteral("row_id"), ARowId);
            q.Execute();
            break;
        case ukDelete:
            q.SetSQL(DeleteVersion);
            q.DeclareVariable(QStringLiteral("app_id"), otString);
            q.DeclareVariable(QStringLiteral("app_versjon"), otFloat);
            q.SetVariable(QStringLiteral("app_id"), ADataSet->FieldByName(QStringLiteral("APP_ID"))->AsString());
            q.SetVariable(QStringLiteral("app_versjon"), ADataSet->FieldByName(QStringLiteral("VERSJON"))->AsString());
            q.Execute();
            break;
        case ukInsert:
            throw Exception(QStringLiteral("Du kan ikke legge til eller fjerne rader"));
        }
    };

    Packages = new TOracleDataSet(this);
    Packages->SetSession(session);
    Packages->ReadOnly = true;
    Packages->AddSQL(QStringLiteral("select t3.pakke_id, t3.versjon, t3.ktrl#les_rolle"));
    Packages->AddSQL(QStringLiteral("from app__pakke_versjonar t3, app__app_pakke_ver_kpl  t1, app__app_versjonar t2"));
    Packages->AddSQL(QStringLiteral("where t1.app_id = t2.app_id and t1.app_versjon = t2.versjon and "));
    Packages->AddSQL(QStringLiteral("t1.pakke_id = t3.pakke_id and  t1.pakke_versjon = t3.versjon and"));
    Packages->AddSQL(QStringLiteral("t1.app_id = :APP_ID and t1.app_versjon = :VERSJON"));
    Packages->AddSQL(QStringLiteral("order by t3.pakke_id"));
    Packages->DeclareVariable(QStringLiteral("APP_ID"), otString);
    Packages->DeclareVariable(QStringLiteral("VERSJON"), otFloat);
    // The current row of Versions supplies both variables, so the packages listed are those linked
    // to exactly that program and version.
    Packages->MasterFields = QStringLiteral("APP_ID;VERSJON");
    Packages->DetailFields = QStringLiteral("APP_ID;VERSJON");
    Packages->SetMaster(Versions);

    // Only the role column has an edit length, 30, so flags and setData allow edits there alone.
    // The third value, true, marks a number shown as a version.
    VersionsModel = new TQivVersionGridModel(
        Versions,
        {{QStringLiteral("Applikasjon"), QStringLiteral("APP_ID")},
         {QStringLiteral("Tilgangsrolle"), QStringLiteral("KTRL#LES_ROLLE"), false, 30},
         {QStringLiteral("Versjon"), QStringLiteral("VERSJON"), true}},
        this);
    PackagesModel = new TQivVersionGridModel(Packages,
                                              {{QStringLiteral("Pakke"), QStringLiteral("PAKKE_ID")},
                                               {QStringLiteral("Versjon"), QStringLiteral("VERSJON"), true},
                                               {QStringLiteral("Tilgangsrolle"), QStringLiteral("KTRL#LES_ROLLE")}},
                                              this);
}

void TQivVersionControlData::Refresh()
{
    Versions->Close();
    // Only the file name without its folder is bound; the SQL upper-cases it, so "viewer.exe" is
    // looked up as "VIEWER.EXE".
    Versions->SetVariable(QStringLiteral("app_id"), QFileInfo(fController->ProgramFile()).fileName());
    Versions->Open();
    // The models are reset after Open, when the new rows can be counted, and listeners are told
    // last, when both grids are up to date.
    VersionsModel->Reset();
    PackagesModel->Reset();
    Q_EMIT Refreshed();
}

void TQivVersionControlData::SelectVersion(int ARow)
{
    if (!Versions->Active())
        return;
    try {
        // A failed move is shown to the user, and the package grid is still reset below so that it
        // matches what the dataset then holds.
        Versions->SetRecNo(ARow);
    } catch (const std::exception& e) {
        QivShowMessage(QivUserText(e), mtError);
    }
    PackagesModel->Reset();
}

void TQivVersionControlData::RegisterApplication()
{
    // If storing throws, neither the refresh nor the message of success is reached.
    fController->StoreApplicationVersion();
    Refresh();
    QivShowMessage(QStringLiteral("Registrering av moduler er utført"), mtInformation);
}

void TQivVersionControlData::DeleteCurrentVersion()
{
    // Without an open dataset and a current row there is nothing to delete, and the user is not
    // asked.
    if (!Versions->Active() || Versions->RecNo() < 0)
        return;
    const QString version = FileVersionToText(Versions->FieldByName(QStringLiteral("VERSJON"))->AsInteger());
    const QString program = Versions->FieldByName(QStringLiteral("APP_ID"))->AsString();
    if (!QivAskYesNoCancel(QivFormat(QStringLiteral("Vil du slette versjon %s av %s, med koplingane til pakkane?"),
                                     {version, program})))
        return;
    TOracleSession* session = Versions->Session();
    try {
        // Delete reaches the ukDelete branch of OnApplyRecord, which removes links and version
        // together; the commit makes both final.
        Versions->Delete();
        session->Commit();
    } catch (...) {
        try {
            session->Rollback();
        } catch (const std::exception&) {
        }
        // The grids are read again after the rollback, so they show what is stored. The original
        // exception then goes on to the caller, unlike in setData, which shows the error itself.
        Refresh();
        throw;
    }
    Refresh();
}
