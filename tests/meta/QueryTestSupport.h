#pragma once
// The demo museum's metadata, loaded once per test program, and small helpers for the query
// engine tests: node lookup by a path of foreign-key names, constraints from typed values, and
// running a built statement through the layer.
#include "basis/QIV_DOABasis.h"
#include "meta/QIVF_UAdvancedQueryHandling.h"
#include "meta/QIV_MetaData.h"
#include "meta/QIV_MetaData_FieldLayout.h"
#include "meta/QIV_QuerySystem_Imp.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "support/FakeInteraction.h"
#include "support/KolvaneTestDb.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace QueryTest {

inline TOracleSession* NewSession(const KolvaneTest::Logon& i_logon = KolvaneTest::MainUser())
{
    auto* s = new TOracleSession;
    s->SetLogonUsername(i_logon.user);
    s->SetLogonPassword(i_logon.password);
    s->SetLogonDatabase(i_logon.database);
    s->LogOn();
    return s;
}

// A statement run and committed on the session: the ORA number it fails with (and is rolled back),
// 0 when it went through.
inline int ErrorCodeOfCommitted(TOracleSession* i_session, const QString& i_sql)
{
    TOracleQuery q;
    q.SetSession(i_session);
    q.SetSQL(i_sql);
    try {
        q.Execute();
        i_session->Commit();
        return 0;
    } catch (const EOracleError& e) {
        i_session->Rollback();
        return e.ErrorCode();
    }
}

inline QivRef<TQIVDOADBServices>& Services()
{
    static QivRef<TQIVDOADBServices> services = std::make_shared<TQIVDOADBServices>(NewSession(), true);
    return services;
}

// The query tests need tables, fields and keys only: the parts other units add to the model
// (operations, symbols, tree-view node types, reports) are left out.
class TNoExtension : public TInterfacedObject, public IQivMetaDataExtension {
public:
    void Create(TQIVMetaData*) override {}
    void Load(TQIVMetaData*) override {}
};

// The model of one demo application (1 Fotoarkiv, 2 Naturhistorie, 3 Topark), loaded once.
inline QivRef<TQIVMetaData> Model(int i_applicationID)
{
    static std::map<int, QivRef<TQIVMetaData>> models;
    auto& m = models[i_applicationID];
    if (!m) {
        // Problems of the loading do not concern the query tests.
        TScopedFakeInteraction user;
        user->AcceptEverything();
        for (auto kind : {mekOperations, mekGraphicSymbols, mekTreeViewNodeTypes, mekReports})
            QivRegisterMetaDataExtension(kind, std::make_shared<TNoExtension>());
        m = TQIVMetaData::Create();
        m->BuildFromDBServices(Services(), i_applicationID);
        QivRegisterAdvancedQueryHandling();
    }
    return m;
}

inline TQivMetaData_Table* Table(int i_applicationID, int i_tableID)
{
    auto* t = Model(i_applicationID)->FindTableByID(i_tableID);
    EXPECT_TRUE(t) << i_tableID;
    return t;
}

// The child of the node reached through the foreign key of that name (first such child).
inline QivRef<IQivTableNode> Child(const QivRef<IQivTableNode>& i_node, const QString& i_keyName)
{
    auto children = i_node->GetNextNodes();
    for (int i = 0; i < children->Count(); ++i) {
        auto c = children->GetItem(i);
        if (c->GetPrevJoin() && c->GetPrevJoin()->GetForeignKey()->Name() == i_keyName)
            return c;
    }
    ADD_FAILURE() << "no child through " << i_keyName.toStdString();
    return nullptr;
}

inline QivRef<IQivNodeField> NodeField(const QivRef<IQivTableNode>& i_node, const QString& i_fieldName)
{
    auto* f = i_node->GetTable()->FieldByName(i_fieldName);
    EXPECT_TRUE(f) << i_fieldName.toStdString();
    return std::make_shared<TQivNodeField>(i_node, f);
}

// Adds the constraint the handlers choose for a typed value (the builder must be customizing).
inline void Constrain(const QivRef<IQivQueryBuilder>& b, const QivRef<IQivTableNode>& i_node,
                      const QString& i_fieldName, const QString& i_value)
{
    auto c = b->GetQueryConstraints();
    c->Add(c->CreateConstraintFromText(NodeField(i_node, i_fieldName), i_value));
}

inline QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Runs a statement through the layer and gives the first column of every row.
inline QStringList Rows(const QString& i_sql)
{
    TOracleQuery q;
    q.SetSession(Services()->GetSession());
    q.SetSQL(i_sql);
    q.Execute();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.FieldAsString(0);
    return rows;
}

inline int RowCount(const QString& i_sql)
{
    return int(Rows(i_sql).size());
}

inline int AdminCount(const QString& i_sql)
{
    return KolvaneTest::AdminSelect(i_sql).toInt();
}

} // namespace QueryTest
