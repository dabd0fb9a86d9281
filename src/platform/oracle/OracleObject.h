#pragma once
// An instance of an object type or a collection type of the database, bound to PL/SQL blocks as
// a variable of type otObject. Object types are composite types on the server, collection types
// arrays (or domains over arrays); the instance reads which from the catalogue when created.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TOracleSession;

class TOracleObject {
public:
    // `typeName` as the program writes it ("QIV_Metadata.qiv_writer_t"); ORA-04043 when the
    // database has no such type.
    TOracleObject(TOracleSession* session, const QString& typeName);

    TOracleSession* Session() const { return fSession; }
    // The database's name of the type (lower case, schema-qualified as written).
    QString TypeName() const { return fTypeName; }
    bool IsCollection() const { return fCollection; }
    bool IsNull() const { return fNull; }
    void SetNull();

    // Object types: attributes by name, ignoring case (an unknown name raises).
    int AttrCount() const { return fAttrNames.size(); }
    QString AttrName(int index) const { return fAttrNames.at(index); }
    void SetAttr(const QString& name, const QVariant& value);
    QVariant GetAttr(const QString& name) const;
    bool AttrIsNull(const QString& name) const { return GetAttr(name).isNull(); }

    // Collection types: elements from index 0; setting beyond the end grows the collection.
    int ElementCount() const { return fElements.size(); }
    void ElementClear();
    void SetElement(int index, const QVariant& value);
    QVariant GetElement(int index) const;

    // The value's text form on the server, and back from it (what a block returns).
    QByteArray ToText() const;
    void FromText(const QByteArray& text, bool isNull);

private:
    int MustAttr(const QString& name) const;

    QPointer<TOracleSession> fSession;
    QString fTypeName;
    bool fCollection = false;
    bool fNull = true;
    QStringList fAttrNames; // upper case
    QVector<QVariant> fAttrs;
    QVector<QVariant> fElements;
};
