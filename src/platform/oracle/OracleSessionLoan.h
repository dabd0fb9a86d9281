#pragma once
// A session lent to work that runs on another thread while the lending thread waits for it (work
// in the task window): while the loan lasts, a statement, commit or rollback asked on the lending
// thread is refused at once with ORA-24909, having touched nothing, instead of waiting for the
// work's statement to end or running inside the work's transaction. The work's own calls, and
// breaks from any thread, go on as before.
//
//   const TOracleSessionLoan loan(session);  // on the thread that waits
//   QivInteraction().ExecuteForm(request);   // the request's work runs on `session`

class TOracleSession;

class TOracleSessionLoan {
public:
    // Lends ASession (none: nothing) from the calling thread until the loan goes. Loans of one
    // session nest, all from one thread.
    explicit TOracleSessionLoan(TOracleSession* ASession);
    ~TOracleSessionLoan();
    TOracleSessionLoan(const TOracleSessionLoan&) = delete;
    TOracleSessionLoan& operator=(const TOracleSessionLoan&) = delete;

    // True while ASession is lent by the calling thread.
    static bool LentByThisThread(const TOracleSession* ASession);

private:
    TOracleSession* fSession;
};
