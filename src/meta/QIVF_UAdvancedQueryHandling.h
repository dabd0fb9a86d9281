#pragma once
// The advanced string search: a value in braces searches by sound, in square brackets on a
// normalised spelling, in double quotes as typed, and a value that begins with "%" searches for
// an ending. A plug-in of the query engine: one handler and one reader of the type
// "AdvancedString", registered at start-up after the built-in ones.
#include "meta/QIV_QuerySystem_Imp.h"

class TAdvancedStringConstraint : public TQivSimpleStringConstraint {
public:
    // The value is checked as a LIKE pattern only when it gets the plain string condition.
    TAdvancedStringConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                              const QString& i_value);
    QString GetSQLConstraint() const override;
    QString GetTypeName() const override { return QStringLiteral("AdvancedString"); }
};

class TAdvancedStringConstraintHandler : public TInterfacedObject, public IQIVQueryConstraintHandler {
public:
    int AppropriatenessLevel(const QivRef<IQivNodeField>& i_nodeField, const QString& i_value) override;
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivNodeField>& i_nodeField,
                                                 const QString& i_value) override;
};

class TAdvancedStringConstraintReader : public TQivSimpleStringConstraintReader {
public:
    QString GetTypeName() const override { return QStringLiteral("AdvancedString"); }
    QivRef<IQivQueryConstraint> CreateConstraint(const QivRef<IQivTableNode>& i_node, TQivMetaData_Field* i_field,
                                                 const QString& i_value) override;
};

// Registers the handler and the reader (once; later calls do nothing).
void QivRegisterAdvancedQueryHandling();
