// The property dialogs of list nodes and list-directory nodes: what they show, the checks of the
// answer, and the writing of a change as one transaction of the list session.
#include "meta/QIV_MetaController.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ExplorerDBObjects.h"

namespace {

// The boxes of owner, group and mode, enabled for the owner.
void FillBoxes(TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups, const QString& AOwner, int AGroupId,
               int AMode, bool AIsOwner)
{
    QivFillPropertyBoxes(ARequest, ALookups, AOwner, AGroupId, AMode);
    ARequest.Owner.Label = QStringLiteral("Eier");
    ARequest.Group.Label = QStringLiteral("Gruppe");
    ARequest.Mode.Label = QStringLiteral("Modus");
    for (TQivDBPropertiesRequest::TBox* box : {&ARequest.Owner, &ARequest.Group, &ARequest.Mode})
        box->Enabled = AIsOwner;
}

// Builds the part both dialogs share; the callers then add their own rows and boxes before asking.
// AWriteable only greys the name field, while ANameMayBeEmpty changes what the check accepts.
TQivDBPropertiesRequest BaseRequest(const QString& AName, bool AWriteable, bool ANameMayBeEmpty)
{
    TQivDBPropertiesRequest r;
    r.Caption = QStringLiteral("Egenskaper");
    r.OkCaption = QStringLiteral("Ok");
    r.CancelCaption = QStringLiteral("Avbryt");
    r.NameLabel = QStringLiteral("Navn");
    r.Name = AName;
    r.NameEnabled = AWriteable;
    // The request under test comes in as an argument and the flag is captured by value. A
    // reference to r or to the parameter would dangle once this function has returned.
    r.Check = [ANameMayBeEmpty](const TQivDBPropertiesRequest& ARequest) {
        // Trimming is for the test only: a name of three blanks is refused, but " A " passes and
        // keeps its blanks.
        if (!ANameMayBeEmpty && ARequest.Name.trimmed().isEmpty())
            return QStringLiteral("Navnet kan ikke være tomt");
        // Counts UTF-16 units of the untrimmed name, so 200 passes and 201 fails. A character
        // outside the basic plane counts as two.
        if (ARequest.Name.size() > 200)
            return QStringLiteral("Navnet kan ha høyst 200 tegn");
        // -1 stands for no selection and is valid. With three items the accepted range is -1 to 2;
        // with an empty box only -1 passes.
        const auto outside = [](const TQivDBPropertiesRequest::TBox& ABox) {
            return ABox.Selected < -1 || ABox.Selected >= ABox.Items.size();
        };
        // The category box counts only when shown, since the list dialog never fills it in.
        if (outside(ARequest.Owner) || outside(ARequest.Group) || outside(ARequest.Mode) ||
            (ARequest.Category.Shown && outside(ARequest.Category)))
            return QStringLiteral("Ugyldig valg i egenskapene");
        return QString();
    };
    return r;
}

// Gives the text of the "Snarveg til" row. A directory or list is looked up by id from the root
// and shown by its full path, or as no longer existing when the lookup finds nothing.
QString ShortcutTarget(TQivDBSelectionObject* AList)
{
    auto* root = AList->GetFirstParentOfClass<TQivDBSelectionRootDirectoryObject>();
    QIV_ASSERT_MSG(root != nullptr, "Kan ikke finne rotkatalog");
    const QString type = AList->ShortcutType();
    const QString missing = QStringLiteral("(finnes ikke lenger)");
    if (type == QivShortcutDirectory) {
        TQivDBSelectionDirectoryObject* dir = root->GetDirectoryFromId(AList->ShortcutDirectoryId());
        return dir ? dir->GetFullPath() : missing;
    }
    if (type == QivShortcutList) {
        TQivDBSelectionObject* list = root->GetSelectionObjectFromId(AList->ShortcutListId());
        return list ? list->GetFullPath() : missing;
    }
    if (type == QivShortcutSearchForm) {
        TQIV_MetaController* controller = AList->MetaController();
        // A missing controller, missing metadata and an unknown table id all end as a null table,
        // which gives the general text for unknown types instead of a failure.
        TQivMetaData_Table* table = controller && controller->MetaData() ? controller->MetaData()->FindTableByID(AList->TableId()) : nullptr;
        return QStringLiteral("Søkeskjema for %1").arg(table ? table->DisplayName() : QivUnknownTableTypeText);
    }
    return QStringLiteral("Søkeskjema for %1").arg(QStringLiteral("Ukjent snarvegtype"));
}

// Asks; checks the answer before anything is written. False when the user cancelled.
bool Ask(TQivDBPropertiesRequest& ARequest)
{
    if (!QivInteraction().ExecuteForm(ARequest))
        return false;
    // An empty text from the check means the answer is good. Otherwise the text becomes the
    // exception message, and callers need no rollback because they have not started writing.
    if (const QString problem = ARequest.Check(ARequest); !problem.isEmpty())
        throw Exception(problem);
    return true;
}

} // namespace

void QivEditListProperties(TQivDBSelectionObject* AList)
{
    QIV_ASSERT(AList != nullptr);
    TOracleSession* session = AList->OracleSession();
    QIV_ASSERT_MSG(session != nullptr, "Unable to get Session");
    const TQivDBListLookups lookups = QivReadListLookups(session);
    // Only the stored owner is upper-cased, so the comparison relies on QivSessionUser giving the
    // name in upper case.
    const bool isOwner = QivSessionUser(session) == AList->Owner().toUpper();
    const bool writeable = AList->Writeable();
    // A shortcut may have an empty name; an ordinary list may not.
    TQivDBPropertiesRequest r = BaseRequest(AList->Name(), writeable, !AList->ShortcutType().isEmpty());
    if (!AList->ShortcutType().isEmpty()) {
        r.Infos << TQivDBPropertiesRequest::TInfo{QStringLiteral("Snarveg til"), ShortcutTarget(AList)};
    } else {
        TQIV_MetaController* controller = AList->MetaController();
        TQivMetaData_Table* table =
            controller && controller->MetaData() ? controller->MetaData()->FindTableByID(AList->TableId()) : nullptr;
        // Table id 0 means the list is not bound to one type, so it is tested before the lookup
        // result. Another id without a table shows the unknown text.
        const QString type = AList->TableId() == 0 ? QStringLiteral("Flere objekttyper")
                             : table              ? table->DisplayName()
                                                  : QivUnknownTableTypeText;
        r.Infos << TQivDBPropertiesRequest::TInfo{QStringLiteral("Objekttype"), type};
        r.KindLabel = QStringLiteral("Listetype");
        r.KindItems = {QStringLiteral("Plukkliste"), QStringLiteral("Søkeliste"), QStringLiteral("Brukerdefinert liste")};
        // Maps dialog row to ListType value, as the two orders differ: ListType 2 is found at i =
        // 1 and selects "Søkeliste". With no match, r.Kind keeps its default.
        const int kinds[] = {0, 2, 1};
        for (int i = 0; i < 3; ++i)
            if (kinds[i] == int(AList->ListType()))
                r.Kind = i;
        r.KindEnabled = writeable;
    }
    FillBoxes(r, lookups, AList->Owner(), AList->GroupId(), AList->ProtectionMode(), isOwner);
    if (!Ask(r))
        return;
    // A disabled name field is ignored, so the current name is kept whatever the answer holds.
    const QString name = r.NameEnabled ? r.Name : AList->Name();
    const TQivChosenProperties chosen = QivChosenProperties(r, lookups, AList->Owner(), AList->GroupId(), AList->ProtectionMode());
    const QString owner = chosen.Owner;
    const int group = chosen.GroupId;
    const int mode = chosen.Mode;
    // The list setters write without committing: the whole change is committed, or rolled back.
    const QString oldName = AList->Name();
    // The old values must be read before the first setter runs, because the catch block puts them
    // back into the object.
    const QString oldOwner = AList->Owner();
    const int oldGroup = AList->GroupId();
    const int oldMode = AList->ProtectionMode();
    try {
        AList->SetName(name);
        AList->SetOwner(owner);
        AList->SetGroupId(group);
        AList->SetProtectionMode(mode);
        // The commit is inside the try, so a failing commit is also rolled back and the object
        // restored.
        session->Commit();
    } catch (...) {
        session->Rollback();
        // The rollback restores only the database. The object is reset by hand, with loading
        // switched on so that these setters are not taken as new edits.
        AList->SetLoading(true);
        AList->SetName(oldName);
        AList->SetOwner(oldOwner);
        AList->SetGroupId(oldGroup);
        AList->SetProtectionMode(oldMode);
        AList->SetLoading(false);
        throw;
    }
}

// Unlike the list dialog, this one writes changed values through direct calls and leaves the
// object alone until the commit has succeeded.
void QivEditDirectoryProperties(TQivDBSelectionDirectoryObject* ADirectory)
{
    QIV_ASSERT(ADirectory != nullptr);
    TOracleSession* session = ADirectory->OracleSession();
    const TQivDBListLookups lookups = QivReadListLookups(session);
    const bool isOwner = QivSessionUser(session) == ADirectory->Owner().toUpper();
    TQivDBPropertiesRequest r = BaseRequest(ADirectory->Name(), ADirectory->Writeable(), false);
    FillBoxes(r, lookups, ADirectory->Owner(), ADirectory->GroupId(), ADirectory->ProtectionMode(), isOwner);
    // An empty row is put first to mean no category, and it is the initial selection.
    r.Category = {QStringLiteral("Type"), QStringList{QString()} + lookups.Categories, 0, isOwner, true};
    // The empty row shifts every category by one: index 2 in the lookup is row 3. A stored
    // category missing from the lookup selects nothing, so it is not mistaken for the empty row.
    if (const int i = int(lookups.Categories.indexOf(ADirectory->DirectoryCategory())); i >= 0)
        r.Category.Selected = i + 1;
    else if (!ADirectory->DirectoryCategory().isEmpty())
        r.Category.Selected = -1;
    if (!Ask(r))
        return;
    const QString name = r.NameEnabled ? r.Name : ADirectory->Name();
    const TQivChosenProperties chosen =
        QivChosenProperties(r, lookups, ADirectory->Owner(), ADirectory->GroupId(), ADirectory->ProtectionMode());
    const QString owner = chosen.Owner;
    const int group = chosen.GroupId;
    const int mode = chosen.Mode;
    // A disabled box or a selection of -1 keeps the stored category, even one the lookup lacks.
    // Row 0 gives an empty text, which clears it.
    const QString category = r.Category.Enabled && r.Category.Selected >= 0 ? r.Category.Items.at(r.Category.Selected)
                                                                           : ADirectory->DirectoryCategory();
    // One transaction for the whole change (the directory's own setters commit each value).
    const int id = ADirectory->DirectoryId();
    try {
        // The getters still return the old values here, so each comparison finds a real change and
        // untouched properties cause no call.
        if (name != ADirectory->Name())
            QivListCall(session, QStringLiteral("katalog_namn"), {QivIntArg(id), QivTextArg(name)});
        if (owner != ADirectory->Owner())
            QivListCall(session, QStringLiteral("katalog_eigar"), {QivIntArg(id), QivTextArg(owner)});
        if (group != ADirectory->GroupId())
            QivListCall(session, QStringLiteral("katalog_gruppe"), {QivIntArg(id), QivIdOrNullArg(group)});
        if (mode != ADirectory->ProtectionMode())
            QivListCall(session, QStringLiteral("katalog_modus"), {QivIntArg(id), QivIntArg(mode)});
        if (category != ADirectory->DirectoryCategory())
            QivListCall(session, QStringLiteral("katalog_type"), {QivIntArg(id), QivTextOrNullArg(category)});
        session->Commit();
    } catch (...) {
        // If the mode call fails after the name call went through, both are undone. The object
        // still holds its old values and needs no restoring.
        session->Rollback();
        throw;
    }
    // Brings the object in line with the committed rows. Loading is on because the setters would
    // otherwise write and commit each value again.
    ADirectory->SetLoading(true);
    ADirectory->SetName(name);
    ADirectory->SetOwner(owner);
    ADirectory->SetGroupId(group);
    ADirectory->SetProtectionMode(mode);
    ADirectory->SetDirectoryCategory(category);
    ADirectory->SetLoading(false);
}
