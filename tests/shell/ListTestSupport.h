#pragma once
// The saved lists of the client against the demo database: the main data module started as
// the program starts it (user KOLVANE, the photo archive application), a second session of the
// same user that sees only what was committed, and lookups of demo rows by name.
#include "ShellTestSupport.h"

#include "meta/QIV_DoaMetaController.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "shell/QIV_DBList.h"
#include "shell/QIV_ExplorerDBObjects.h"

#include <QStringList>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class ListsClientTest : public MainDataModuleTest {
protected:
    void SetUp() override
    {
        MainDataModuleTest::SetUp();
        StartDataModule();
        other = NewSession(QStringLiteral("kolvane"));
    }
    void TearDown() override
    {
        other.reset();
        MainDataModuleTest::TearDown();
    }

    static std::unique_ptr<TOracleSession> NewSession(const QString& AUser)
    {
        const auto logon = KolvaneTest::User(AUser);
        auto s = std::make_unique<TOracleSession>();
        s->SetLogonUsername(logon.user);
        s->SetLogonPassword(logon.password);
        s->SetLogonDatabase(logon.database);
        s->LogOn();
        return s;
    }

    TOracleSession* listSession() const { return QIVFdmMain->listSession; }
    TQIV_MetaController* controller() const { return QIVFdmMain->TheMetaController; }
    TQivDBRootDirectoryObject* root() const { return QIVFdmMain->ExplorerRoot(); }
    TQivDBSelectionRootDirectoryObject* selection() const { return root()->SelectionRoot(); }
    // The list directory of the name, as the selection root finds it.
    TQivDBSelectionDirectoryObject* Dir(const QString& AName)
    {
        auto* dir = selection()->GetDirectoryFromId(DirId(AName));
        EXPECT_TRUE(dir) << AName.toStdString();
        return dir;
    }

    // The first column of every row, read on a session.
    static QStringList Rows(TOracleSession* ASession, const QString& ASQL, int AnId = 0)
    {
        TOracleQuery q;
        q.SetSession(ASession);
        q.SetSQL(ASQL);
        if (ASQL.contains(QLatin1String(":id"))) {
            q.DeclareVariable(QStringLiteral("id"), otInteger);
            q.SetVariable(QStringLiteral("id"), AnId);
        }
        QStringList rows;
        for (q.Execute(); !q.Eof(); q.Next())
            rows << (q.FieldIsNull(0) ? QStringLiteral("<null>") : q.FieldAsString(0));
        return rows;
    }
    // What the second session sees.
    QStringList Seen(const QString& ASQL, int AnId = 0) { return Rows(other.get(), ASQL, AnId); }

    static int Id(const QString& ASQL) { return KolvaneTest::AdminSelect(ASQL).toInt(); }
    static int DirId(const QString& AName)
    {
        return Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE namn = '%1' ORDER BY katalog_id LIMIT 1").arg(AName));
    }
    static int ListId(const QString& AName)
    {
        return Id(QStringLiteral("SELECT liste_id FROM lister.liste WHERE namn = '%1' AND snarvegtype IS NULL").arg(AName));
    }
    static int Home(const QString& AUser)
    {
        return Id(QStringLiteral("SELECT katalog_id FROM lister.katalog WHERE usr = '%1' AND forelder_id = 0").arg(AUser));
    }

    // The captions of a directory's sub-directories and content, as loaded.
    static QStringList DirectoryCaptions(TQivDirectoryObject* ADirectory)
    {
        QStringList names;
        for (int i = 0; i < ADirectory->CountDirectories(); ++i)
            names << ADirectory->Directory(i)->Caption();
        return names;
    }
    static QStringList ContentCaptions(TQivDirectoryObject* ADirectory)
    {
        QStringList names;
        for (int i = 0; i < ADirectory->CountContent(); ++i)
            names << ADirectory->Content(i)->Caption();
        return names;
    }
    template <class T>
    static T* Child(TQivDirectoryObject* ADirectory, const QString& ACaption)
    {
        for (int i = 0; i < ADirectory->CountDirectories(); ++i)
            if (ADirectory->Directory(i)->Caption() == ACaption)
                return dynamic_cast<T*>(ADirectory->Directory(i));
        for (int i = 0; i < ADirectory->CountContent(); ++i)
            if (ADirectory->Content(i)->Caption() == ACaption)
                return dynamic_cast<T*>(ADirectory->Content(i));
        return nullptr;
    }

    std::unique_ptr<TOracleSession> other;
};

// The message of what a call raises ("<no error>" when it raises nothing).
inline QString ErrorOf(const std::function<void()>& AFunction)
{
    try {
        AFunction();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
