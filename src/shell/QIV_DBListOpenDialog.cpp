/*
 * Keeps the state behind the list-open dialog and reads it from the database. Session, meta
 * controller and table id all lead to SetActive, which empties path and content and, when its
 * conditions hold, fills the type filter. SetDirId then walks the parents into the path and
 * LoadContent builds the items for the path's current entry. Clicks end either in SetDirId or in
 * ShowList, and CanCloseWithOk settles the typed name before Execute answers. The last directory
 * lives in a variable of the file, so it outlasts a dialog.
 */
#include "shell/QIV_DBListOpenDialog.h"

#include "basis/QIV_Basis.h"
#include "meta/QIV_MetaController.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ShowMessage.h"

#include <QSet>

namespace {

// Shared by every dialog of the run.
int gLastDirId = 0;
QRect gLastGeometry;

// The special choices are zero or negative so that a positive Choice can be a table's id itself.
// The separator matches no branch in BuildListQuery, so choosing it shows the same lists as
// ltcAll.
enum TListTypeChoice { ltcAll = -2, ltcSeparator = -3, ltcKnown = -4, ltcMulti = 0 };

} // namespace

TQivDBListOpenDialog::TQivDBListOpenDialog(QObject* AOwner)
    : QObject(AOwner), FQuery(std::make_unique<TOracleQuery>()), FContent(std::make_unique<TQivDBViewItem>())
{
}

TQivDBListOpenDialog::~TQivDBListOpenDialog()
{
    // The items and the lists they keep go before the queries.
    FContent.reset();
}

int TQivDBListOpenDialog::RememberedDirId()
{
    return gLastDirId;
}

void TQivDBListOpenDialog::SetRememberedDirId(int AValue)
{
    gLastDirId = AValue;
}

QRect TQivDBListOpenDialog::RememberedGeometry()
{
    return gLastGeometry;
}

void TQivDBListOpenDialog::SetRememberedGeometry(const QRect& AValue)
{
    gLastGeometry = AValue;
}

// Session and meta controller may be set in either order: SetActive tests both, so the first call
// leaves the dialog inactive and the second one activates it.
void TQivDBListOpenDialog::SetSession(TOracleSession* AValue)
{
    FSession = AValue;
    SetActive(AValue != nullptr);
}

void TQivDBListOpenDialog::SetMetaController(TQIV_MetaController* AValue)
{
    FMetaController = AValue;
    SetActive(AValue != nullptr);
}

void TQivDBListOpenDialog::SetTableId(int ATableId)
{
    FTableId = ATableId;
    SetActive(false);
    SetActive(true);
}

// True is a request, not a guarantee: when a condition fails the dialog stays inactive without an
// error, and the caller has to look at FActive as Execute does. Path and content are emptied in
// either case.
void TQivDBListOpenDialog::SetActive(bool AValue)
{
    FPath.clear();
    FPathIndex = -1;
    Q_EMIT PathShown();
    ClearContent();
    Q_EMIT ContentShown();
    FQuery->SetSession(FSession);
    FActive = false;
    if (AValue && FSession && FMetaController && FSession->Connected() && FMetaController->Active()) {
        FActive = true;
        FillListTypes();
    }
}

void TQivDBListOpenDialog::ClearContent()
{
    // While FLoading is set ItemSelected does nothing, so a selection change caused by the removal
    // of items cannot choose a list that is going away.
    FLoading = true;
    // Sent while the old items still exist, so that a listener can let go of its pointers before
    // the next line destroys them.
    Q_EMIT ContentClearing();
    FContent = std::make_unique<TQivDBViewItem>();
    // A reload drops the chosen list, and the user has to pick one again in the new content.
    FList = nullptr;
    FLoading = false;
}

void TQivDBListOpenDialog::FillListTypes()
{
    FListTypes = {{QStringLiteral("Alle lister"), int(ltcAll)},
                  {QStringLiteral("Kjende listetypar"), int(ltcKnown)},
                  {QStringLiteral("-----------"), int(ltcSeparator)},
                  {QStringLiteral("Multiliste"), int(ltcMulti)}};
    FListTypeIndex = 0;
    // FKnownIds feeds the bind variables of the filter and the text gives the same ids joined:
    // tables 3 and 7 give "3,7". Both are filled in one loop so that they agree.
    FKnownIds.clear();
    QStringList known;
    if (const QivRef<IQIVMetaData> metaData = FMetaController->MetaData()) {
        for (int i = 0; i < metaData->GetTableCount(); ++i) {
            TQivMetaData_Table* table = metaData->GetTable(i);
            if (table->TableType() != ttStandard)
                continue;
            FListTypes.append({table->DisplayName(), table->ID()});
            FKnownIds << table->ID();
            known << QString::number(table->ID());
        }
    }
    FKnownListTypes = known.join(QLatin1Char(','));
    Q_EMIT ListTypesShown();
}

// Asks for one parent at a time. With directory 12 under 5 and 5 under 0, the entries are put in
// front as 12, then 5, then "Lister", which gives "Lister", 5, 12 and index 2.
void TQivDBListOpenDialog::SetDirId(int AValue)
{
    if (!FActive)
        return;
    FDirId = AValue;
    FPath.clear();
    TOracleQuery q;
    q.SetSession(FSession);
    q.SetSQL(QStringLiteral("begin select namn, forelder_id into :name, :parent_id from lister__katalog "
                            "where katalog_id = :directory_id; end;"));
    q.DeclareVariable(QStringLiteral("DIRECTORY_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("PARENT_ID"), otInteger);
    q.DeclareVariable(QStringLiteral("NAME"), otString);
    int id = AValue;
    // A ring of parents in old data ends the walk.
    QSet<int> seen;
    try {
        while (id != 0 && !seen.contains(id)) {
            seen.insert(id);
            q.SetVariable(QStringLiteral("DIRECTORY_ID"), id);
            q.Execute();
            FPath.prepend({q.GetVariable(QStringLiteral("NAME")).toString(), id});
            id = int(TOracleQuery::VariantToInteger(q.GetVariable(QStringLiteral("PARENT_ID"))));
        }
    } catch (const EOracleError& e) {
        // Both codes mean that the select into found no row. That ends the walk and keeps the
        // entries found so far; other errors go on to the caller.
        if (e.ErrorCode() != 100 && e.ErrorCode() != 1403)
            throw;
    }
    FPath.prepend({QStringLiteral("Lister"), 0});
    // LoadContent goes by this entry. When the directory was not found, the path holds "Lister"
    // alone and the top is shown.
    FPathIndex = int(FPath.size()) - 1;
    Q_EMIT PathShown();
    LoadContent();
}

QStringList TQivDBListOpenDialog::PathNames() const
{
    QStringList names;
    for (const TQivDBListPathEntry& entry : FPath)
        names << entry.Name;
    return names;
}

int TQivDBListOpenDialog::ListTypeChoice() const
{
    // An index outside the choices, such as the -1 before the first fill, counts as all lists.
    return FListTypeIndex >= 0 && FListTypeIndex < FListTypes.size() ? FListTypes.at(FListTypeIndex).Choice : int(ltcAll);
}

// The names and the number of binds made here must match those of BindListFilter, because Oracle
// refuses a statement whose variables are not all bound.
QString TQivDBListOpenDialog::BuildListQuery() const
{
    QString sql = QStringLiteral("select liste_id, katalog_id, namn, usr, gruppe_id, modus, tabell_id, sporring, kommentar "
                                 "from lister__liste where katalog_id = :directory_id");
    const int choice = ListTypeChoice();
    // Lists of several tables have no table, or table 0.
    const QString multi = QStringLiteral("tabell_id is null or tabell_id = 0");
    if (choice == ltcMulti) {
        sql += QStringLiteral(" and (") + multi + QStringLiteral(") ");
    } else if (choice == ltcKnown) {
        // The ids 3 and 7 give "tabell_id in (:known_1, :known_2)" followed by the test for lists
        // of several tables. The outer parentheses are needed: without them the "or" would also
        // bring in lists of other directories.
        QStringList binds;
        for (int i = 0; i < FKnownIds.size(); ++i)
            binds << QStringLiteral(":known_%1").arg(i + 1);
        sql += binds.isEmpty() ? QStringLiteral(" and (") + multi + QStringLiteral(")")
                               : QStringLiteral(" and (tabell_id in (") + binds.join(QStringLiteral(", ")) +
                                     QStringLiteral(") or ") + multi + QStringLiteral(")");
    } else if (choice > 0) {
        sql += QStringLiteral(" and tabell_id = :table_id");
    }
    return sql;
}

void TQivDBListOpenDialog::BindListFilter(TOracleQuery* AQuery) const
{
    const int choice = ListTypeChoice();
    if (choice == ltcKnown) {
        for (int i = 0; i < FKnownIds.size(); ++i) {
            const QString name = QStringLiteral("known_%1").arg(i + 1);
            AQuery->DeclareVariable(name, otInteger);
            AQuery->SetVariable(name, FKnownIds.at(i));
        }
    } else if (choice > 0) {
        AQuery->DeclareVariable(QStringLiteral("table_id"), otInteger);
        AQuery->SetVariable(QStringLiteral("table_id"), choice);
    }
}

void TQivDBListOpenDialog::LoadContent()
{
    const int dirId = FPathIndex >= 0 && FPathIndex < FPath.size() ? FPath.at(FPathIndex).DirId : FDirId;
    ClearContent();
    // Directories.
    try {
        FQuery->Clear();
        // The second condition leaves out a directory that is its own parent, which would
        // otherwise be shown inside itself.
        FQuery->SetSQL(QStringLiteral("select katalog_id, namn from lister__katalog where forelder_id = :directory_id "
                                      "and katalog_id <> forelder_id"));
        FQuery->DeclareVariable(QStringLiteral("directory_id"), otInteger);
        FQuery->SetVariable(QStringLiteral("directory_id"), dirId);
        for (FQuery->Execute(); !FQuery->Eof(); FQuery->Next()) {
            auto item = std::make_unique<TQivDBViewItem>();
            item->SetDirectory(std::make_unique<TQivDBDirectory>(FSession, nullptr, int(FQuery->FieldAsInteger(0))));
            item->SetText(0, item->Directory()->Name());
            item->SetImageIndex(1);
            FContent->AddChild(std::move(item));
        }
    } catch (const EOracleError& e) {
        // The error ends only this half; the lists are still read below.
        QivShowMessage(e.Message(), mtError);
    }
    // Lists.
    try {
        FQuery->Clear();
        FQuery->SetSQL(BuildListQuery());
        FQuery->DeclareVariable(QStringLiteral("directory_id"), otInteger);
        FQuery->SetVariable(QStringLiteral("directory_id"), dirId);
        BindListFilter(FQuery.get());
        for (FQuery->Execute(); !FQuery->Eof(); FQuery->Next()) {
            auto list = TQivDBList::Create(FSession, FMetaController);
            IQivDBListInternal* internal = list.get();
            // The setters below run between this call and SetInitializing(false), which is made
            // both after success and before an exception goes on, so no list is left in the
            // initializing state.
            internal->SetInitializing(true);
            try {
                const auto integer = [this](const char* c) { return int(FQuery->FieldAsInteger(QLatin1String(c))); };
                const auto text = [this](const char* c) { return FQuery->FieldAsString(QLatin1String(c)); };
                internal->SetListId(integer("LISTE_ID"));
                internal->SetDirId(integer("KATALOG_ID"));
                internal->SetName(text("NAMN"));
                internal->SetOwner(text("USR"));
                internal->SetGroupId(integer("GRUPPE_ID"));
                internal->SetProtMode(integer("MODUS"));
                internal->SetTableId(integer("TABELL_ID"));
                internal->SetQueryText(text("SPORRING"));
                internal->SetComment(text("KOMMENTAR"));
                internal->SetWriteable(QivListCallBoolean(FSession, QStringLiteral("liste_skrivbar"), integer("LISTE_ID")));
                auto item = std::make_unique<TQivDBViewItem>();
                // Taken before the move, which empties the unique_ptr; the item itself stays at
                // the same address in FContent.
                TQivDBViewItem* shown = item.get();
                FContent->AddChild(std::move(item));
                internal->SetListItem(shown);
                internal->SetTreeNode(nullptr);
            } catch (...) {
                internal->SetInitializing(false);
                throw;
            }
            internal->SetInitializing(false);
        }
    } catch (const EOracleError& e) {
        QivShowMessage(e.Message(), mtError);
    }
    Q_EMIT ContentShown();
}

void TQivDBListOpenDialog::PathChanged(int AIndex)
{
    if (AIndex < 0 || AIndex >= FPath.size())
        return;
    // The id is copied out first because SetDirId clears FPath, the list it comes from.
    const int id = FPath.at(AIndex).DirId;
    FPath = FPath.mid(0, AIndex + 1);
    SetDirId(id);
}

void TQivDBListOpenDialog::UpClicked()
{
    if (FPath.isEmpty())
        return;
    // At the top the index stays 0, so the top directory is loaded again.
    PathChanged(qMax(0, FPathIndex - 1));
}

void TQivDBListOpenDialog::ShowList(const QivRef<IQivDBList>& AList)
{
    FList = AList;
    FListName = FList->GetName();
    Q_EMIT ListNameShown();
}

void TQivDBListOpenDialog::ItemSelected(TQivDBViewItem* AItem)
{
    if (FLoading)
        return;
    if (AItem && AItem->Keeper())
        ShowList(AItem->Keeper()->ListInterface());
}

void TQivDBListOpenDialog::ItemDoubleClicked(TQivDBViewItem* AItem)
{
    if (!AItem)
        return;
    if (TQivDBDirectory* dir = AItem->Directory()) {
        const int id = dir->DirId();
        // The item (and the directory) go with the reload.
        SetDirId(id);
    } else if (AItem->Keeper()) {
        ShowList(AItem->Keeper()->ListInterface());
        Q_EMIT ListChosen();
    }
}

void TQivDBListOpenDialog::ListTypeChanged(int AIndex)
{
    FListTypeIndex = AIndex;
    // Only the content depends on the type, so the path is kept and not walked again.
    LoadContent();
}

void TQivDBListOpenDialog::Remember()
{
    gLastDirId = FDirId;
}

// A name left as ShowList set it is accepted at once. A name typed over it is looked up among the
// lists shown, by exact comparison, and the first match replaces the chosen list.
bool TQivDBListOpenDialog::CanCloseWithOk()
{
    bool allow = false;
    if (FList) {
        if (FListName == FList->GetName()) {
            allow = true;
        } else {
            for (int i = 0; i < FContent->ChildCount() && !allow; ++i) {
                TQivDBViewItem* item = FContent->Child(i);
                if (item->Keeper() && item->Keeper()->ListInterface()->GetName() == FListName) {
                    FList = item->Keeper()->ListInterface();
                    // Remember stores FDirId, so it must follow the list that was found by name.
                    if (auto internal = std::dynamic_pointer_cast<IQivDBListInternal>(FList))
                        FDirId = internal->GetDirId();
                    allow = true;
                }
            }
            if (!allow)
                QivShowMessage(QivUnknownListText, mtInformation);
        }
    }
    Remember();
    return allow;
}

bool TQivDBListOpenDialog::Execute()
{
    if (!FActive)
        SetActive(true);
    // SetActive gives no reason when it fails, so the error is raised here, before a window is
    // opened.
    if (!FActive)
        throw Exception(QivDialogNotActiveText);
    SetDirId(gLastDirId);
    FList = nullptr;
    FListName.clear();
    Q_EMIT ListNameShown();
    TQivDBListOpenRequest request(this);
    const bool ok = QivInteraction().ExecuteForm(request);
    // After OK the close query has stored the directory already; a cancelled run stores it here,
    // so the next run opens where the user left.
    if (!ok)
        Remember();
    return ok && FList != nullptr;
}
