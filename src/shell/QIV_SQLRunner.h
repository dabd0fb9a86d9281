#pragma once
// The work of the SQL window (QIVF_FSQL) over its session and its dataset: a query fills the
// dataset; any other statement runs only for users allowed to change data, and stays pending in
// the session's transaction until the user saves or discards the changes.
#include <QString>

class TOracleDataSet;
class TOracleSession;

// The texts of the window.
inline const QString QivSQLWindowCaption = QStringLiteral("SQL");
inline const QString QivSQLNoRightsMessage = QStringLiteral("Du har bare tilgang til å utføre spørringer mot databasen");
inline const QString QivSQLQueryDoneMessage = QStringLiteral("Spørring utført");
inline const QString QivSQLRowsChangedMessage = QStringLiteral("%d rader endret");
// The checks of the right to change data: the role, then the user's row in the access view. Both
// name their views with the owner's schema: an object of the user's own schema by the same name
// must not answer for them.
inline const QString QivSQLRoleCheck = QStringLiteral("select role from sys.session_roles where role = upper('DEVELOPER')");
inline const QString QivSQLAccessCheck =
    QStringLiteral("select kan_oppdatere from qiv_metadata.v_sql_vindu_tilgang where upper(usr) = upper(:usr) "
                   "and kan_oppdatere = 1");

// A query is a text whose first six characters, after leading blanks and line breaks and upper-cased,
// are "SELECT"; anything else (including "with" and a parenthesis) is a statement that may change data.
bool QivIsSQLQuery(const QString& AText);
// Whether the user of the session may run statements other than queries.
bool QivSQLWindowMayChangeData(TOracleSession* ASession);

class TQivSQLRunner {
public:
    TQivSQLRunner(TOracleSession* ASession, TOracleDataSet* ADataSet);

    // What one run left for the status bar: panel 0 the result, panel 2 the error.
    struct TResult {
        QString Message;
        QString Error;
        bool Query = false;
        bool Refused = false;
        qint64 RowsProcessed = 0;
    };
    // Runs the trimmed text. A query reopens the dataset on it; a statement needs the right to
    // change data (refused: nothing runs) and runs as it stands.
    TResult Run(const QString& AText);
    bool InTransaction() const;
    void Commit();
    void Rollback();

private:
    TOracleSession* fSession;
    TOracleDataSet* fDataSet;
};
