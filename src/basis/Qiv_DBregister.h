/*
 * Declares the contract for reading, writing and deleting settings through an Oracle session, each
 * addressed by a text key and handled as text, whole number or boolean.
 */
#pragma once
// Per-user settings kept in the database, behind the package Pk_register.
#include "platform/common/QivInterface.h"

#include <QString>

class TOracleSession;

class IQiv_DBregister : public virtual IInterface {
public:
    QIV_INTERFACE("{300296B5-B270-11D5-BB74-00500443A07F}")
    virtual TOracleSession* GetSession() = 0;
    virtual void SetSession(TOracleSession* Value) = 0;
    virtual bool egenskapExist(const QString& v_egenskap) = 0;
    // The read calls return a bare value with no separate sign for a missing setting.
    virtual QString readAsString(const QString& v_egenskap) = 0;
    virtual int readAsInteger(const QString& v_egenskap) = 0;
    virtual bool readAsBoolean(const QString& v_egenskap) = 0;
    virtual void writeAsString(const QString& v_egenskap, const QString& v_verdi) = 0;
    virtual void writeAsInteger(const QString& v_egenskap, int v_verdi) = 0;
    virtual void writeAsBoolean(const QString& v_egenskap, bool v_verdi) = 0;
    virtual void deleteFromRegister(const QString& v_egenskap) = 0;
};
