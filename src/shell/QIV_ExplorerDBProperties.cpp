// The property dialogs of list nodes and list-directory nodes: what they show, the checks of the
// answer, and the writing of a change as one transaction of the list session.
#include "meta/QIV_MetaController.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_ExplorerDBObjects.h"

namespace {

// The boxes of owner, group and mode filled from the list tables, with the current values
// selected (none when the value is not among the choices).
void FillBoxes(TQivDBPropertiesRequest& ARequest, const TQivDBListLookups& ALookups, const QString& AOwner, int AGroupId,
               int AMode, bool AIsOwner)
{
    ARequest.Owner = {QStringLiteral("Eier"), {}, -1, AIsOwner, true};
    for (const TQivDBListUser& u : ALookups.Users) {
        if (u.UserId.compare(AOwner, Qt::CaseInsensitive) == 0)
            ARequest.Owner.Selected = int(ARequest.Owner.Items.size());
        ARequest.Owner.Items << u.UserName;
    }
    ARequest.Group = {QStringLiteral("Gruppe"), {}, -1, AIsOwner, true};
    for (const TQivDBListGroup& g : ALookups.Groups) {
        if (g.GroupId == AGroupId)
            ARequest.Group.Selected = int(ARequest.Group.Items.size());
        ARequest.Group.Items << g.GroupName;
    }
    ARequest.Mode = {QStringLiteral("Modus"), {}, -1, AIsOwner, true};
    for (const TQivDBListMode& m : ALookups.Modes) {
        if (m.ModeId == AMode)
            ARequest.Mode.Selected = int(ARequest.Mode.Items.size());
        ARequest.Mode.Items << m.ModeString;
    }
}

TQivDBPropertiesRequest BaseRequest(const QString& AName, bool AWriteable, bool ANameMayBeEmpty)
{
    TQivDBPropertiesRequest r;
    r.Caption = QStringLiteral("Egenskaper");
    r.OkCaption = QStringLiteral("Ok");
    r.CancelCaption = QStringLiteral("Avbryt");
    r.NameLabel = QStringLiteral("Navn");
    r.Name = AName;
    r.NameEnabled = AWriteable;
    r.Check = [ANameMayBeEmpty](const TQivDBPropertiesRequest& ARequest) {
        if (!ANameMayBeEmpty && ARequest.Name.trimmed().isEmpty())
            return QStringLiteral("Navnet kan ikke være tomt");
        if (ARequest.Name.size() > 200)
            return QStringLiteral("Navnet kan ha høyst 200 tegn");
        const auto outside = [](const TQivDBPropertiesRequest::TBox& ABox) {
            return ABox.Selected < -1 || ABox.Selected >= ABox.Items.size();
        };
        if (outside(ARequest.Owner) || outside(ARequest.Group) || outside(ARequest.Mode) ||
            (ARequest.Category.Shown && outside(ARequest.Category)))
            return QStringLiteral("Ugyldig valg i egenskapene");
        return QString();
    };
    return r;
}

// The value chosen in an enabled box with a selection, else the value as it is.
template <class T, class F>
T Chosen(const TQivDBPropertiesRequest::TBox& ABox, const T& ACurrent, F&& AValueOf)
{
    return ABox.Enabled && ABox.Selected >= 0 ? AValueOf(ABox.Selected) : ACurrent;
}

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
    const bool isOwner = QivSessionUser(session) == AList->Owner().toUpper();
    const bool writeable = AList->Writeable();
    TQivDBPropertiesRequest r = BaseRequest(AList->Name(), writeable, !AList->ShortcutType().isEmpty());
    if (!AList->ShortcutType().isEmpty()) {
        r.Infos << TQivDBPropertiesRequest::TInfo{QStringLiteral("Snarveg til"), ShortcutTarget(AList)};
    } else {
        TQIV_MetaController* controller = AList->MetaController();
        TQivMetaData_Table* table =
            controller && controller->MetaData() ? controller->MetaData()->FindTableByID(AList->TableId()) : nullptr;
        const QString type = AList->TableId() == 0 ? QStringLiteral("Flere objekttyper")
                             : table              ? table->DisplayName()
                                                  : QivUnknownTableTypeText;
        r.Infos << TQivDBPropertiesRequest::TInfo{QStringLiteral("Objekttype"), type};
        r.KindLabel = QStringLiteral("Listetype");
        r.KindItems = {QStringLiteral("Plukkliste"), QStringLiteral("Søkeliste"), QStringLiteral("Brukerdefinert liste")};
        const int kinds[] = {0, 2, 1};
        for (int i = 0; i < 3; ++i)
            if (kinds[i] == int(AList->ListType()))
                r.Kind = i;
        r.KindEnabled = writeable;
    }
    FillBoxes(r, lookups, AList->Owner(), AList->GroupId(), AList->ProtectionMode(), isOwner);
    if (!Ask(r))
        return;
    const QString name = r.NameEnabled ? r.Name : AList->Name();
    const QString owner = Chosen(r.Owner, AList->Owner(), [&](int i) { return lookups.Users.at(i).UserId; });
    const int group = Chosen(r.Group, AList->GroupId(), [&](int i) { return lookups.Groups.at(i).GroupId; });
    const int mode = Chosen(r.Mode, AList->ProtectionMode(), [&](int i) { return lookups.Modes.at(i).ModeId; });
    // The list setters write without committing: the whole change is committed, or rolled back.
    const QString oldName = AList->Name();
    const QString oldOwner = AList->Owner();
    const int oldGroup = AList->GroupId();
    const int oldMode = AList->ProtectionMode();
    try {
        AList->SetName(name);
        AList->SetOwner(owner);
        AList->SetGroupId(group);
        AList->SetProtectionMode(mode);
        session->Commit();
    } catch (...) {
        session->Rollback();
        AList->SetLoading(true);
        AList->SetName(oldName);
        AList->SetOwner(oldOwner);
        AList->SetGroupId(oldGroup);
        AList->SetProtectionMode(oldMode);
        AList->SetLoading(false);
        throw;
    }
}

void QivEditDirectoryProperties(TQivDBSelectionDirectoryObject* ADirectory)
{
    QIV_ASSERT(ADirectory != nullptr);
    TOracleSession* session = ADirectory->OracleSession();
    const TQivDBListLookups lookups = QivReadListLookups(session);
    const bool isOwner = QivSessionUser(session) == ADirectory->Owner().toUpper();
    TQivDBPropertiesRequest r = BaseRequest(ADirectory->Name(), ADirectory->Writeable(), false);
    FillBoxes(r, lookups, ADirectory->Owner(), ADirectory->GroupId(), ADirectory->ProtectionMode(), isOwner);
    r.Category = {QStringLiteral("Type"), QStringList{QString()} + lookups.Categories, 0, isOwner, true};
    if (const int i = int(lookups.Categories.indexOf(ADirectory->DirectoryCategory())); i >= 0)
        r.Category.Selected = i + 1;
    else if (!ADirectory->DirectoryCategory().isEmpty())
        r.Category.Selected = -1;
    if (!Ask(r))
        return;
    const QString name = r.NameEnabled ? r.Name : ADirectory->Name();
    const QString owner = Chosen(r.Owner, ADirectory->Owner(), [&](int i) { return lookups.Users.at(i).UserId; });
    const int group = Chosen(r.Group, ADirectory->GroupId(), [&](int i) { return lookups.Groups.at(i).GroupId; });
    const int mode = Chosen(r.Mode, ADirectory->ProtectionMode(), [&](int i) { return lookups.Modes.at(i).ModeId; });
    const QString category =
        Chosen(r.Category, ADirectory->DirectoryCategory(), [&](int i) { return r.Category.Items.at(i); });
    // One transaction for the whole change (the directory's own setters commit each value).
    TQivListPackage package(session);
    const int id = ADirectory->DirectoryId();
    try {
        if (name != ADirectory->Name())
            package.Call(QStringLiteral("katalog_namn"), {QivIntArg(id), QivTextArg(name)});
        if (owner != ADirectory->Owner())
            package.Call(QStringLiteral("katalog_eigar"), {QivIntArg(id), QivTextArg(owner)});
        if (group != ADirectory->GroupId())
            package.Call(QStringLiteral("katalog_gruppe"), {QivIntArg(id), QivIdOrNullArg(group)});
        if (mode != ADirectory->ProtectionMode())
            package.Call(QStringLiteral("katalog_modus"), {QivIntArg(id), QivIntArg(mode)});
        if (category != ADirectory->DirectoryCategory())
            package.Call(QStringLiteral("katalog_type"), {QivIntArg(id), QivTextOrNullArg(category)});
        session->Commit();
    } catch (...) {
        session->Rollback();
        throw;
    }
    ADirectory->SetLoading(true);
    ADirectory->SetName(name);
    ADirectory->SetOwner(owner);
    ADirectory->SetGroupId(group);
    ADirectory->SetProtectionMode(mode);
    ADirectory->SetDirectoryCategory(category);
    ADirectory->SetLoading(false);
}
