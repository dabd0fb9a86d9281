/*
 * Turns the text given for a string field into an Oracle condition, choosing its form by the
 * characters around the value. RuleOf classifies the trimmed text, and both the constructor and
 * GetSQLConstraint call it, so the pattern check and the generated SQL follow the same rule. The
 * handler rates how well a value suits this constraint and creates one; the reader creates the
 * same type from a node, a field and a value.
 */
#include "meta/QIVF_UAdvancedQueryHandling.h"

#include "basis/L1DebugWindow.h"

namespace {

// v without its first and last characters.
QString Inner(const QString& v)
{
    return v.size() >= 2 ? v.mid(1, v.size() - 2) : QString();
}

// v begins with the opening character and the first closing character is its last one.
bool Enclosed(const QString& v, QChar open, QChar close)
{
    // For example {abc} passes, while {a}b} does not: its first } is at index 2 and its last at
    // index 4.
    return v.size() >= 2 && v.front() == open && v.indexOf(close) == v.size() - 1;
}

enum class TRule { Sound, Normalised, Exact, Ending, Plain };

// The first rule that applies to the trimmed value v.
TRule RuleOf(const QString& v)
{
    if (Enclosed(v, u'{', u'}'))
        return TRule::Sound;
    if (Enclosed(v, u'[', u']'))
        return TRule::Normalised;
    if (!v.isEmpty() && v.front() == u'"' && v.back() == u'"')
        return TRule::Exact;
    if (v.startsWith(u'%'))
        return TRule::Ending;
    // An unclosed value such as [abc ends up here too, and so does an empty one.
    return TRule::Plain;
}

} // namespace

TAdvancedStringConstraint::TAdvancedStringConstraint(const QivRef<IQivTableNode>& i_node,
                                                     TQivMetaData_Field* i_field, const QString& i_value)
    : TQivSimpleStringConstraint(i_node, i_field, i_value, TUncheckedValue{})
{
    // The text is checked untrimmed, as the plain branch of GetSQLConstraint also uses the value
    // untrimmed.
    if (RuleOf(i_value.trimmed()) == TRule::Plain)
        QivCheckLikePattern(i_field, i_value);
}

QString TAdvancedStringConstraint::GetSQLConstraint() const
{
    const QString C = ColumnRef();
    const QString v = fValue.trimmed();
    const TRule rule = RuleOf(v);
    QString sql;
    if (rule == TRule::Sound) {
        // The subquery from dual lets Oracle work out the sound code of the argument once instead
        // of for each row.
        sql = QStringLiteral("substr(qiv_charutil.nor_soundex(") + C + QStringLiteral("), 1, 4) = ") +
              QStringLiteral("(select qiv_charutil.nor_soundex(") + QivQuotedSQLString(Inner(v)) +
              QStringLiteral(") from dual)");
    } else if (rule == TRule::Normalised) {
        // Column and argument go through different functions, normalize and normalize_arg, and
        // both results are cut to 200 characters before they are compared.
        sql = QStringLiteral("substr(qiv_charutil.normalize(") + C + QStringLiteral("), 1, 200) like ") +
              QStringLiteral("(select substr(qiv_charutil.normalize_arg(") + QivQuotedSQLString(Inner(v)) +
              QStringLiteral("), 1, 200) from dual)");
    } else if (rule == TRule::Exact) {
        // Trimming happened outside the quotes, so blanks just inside them remain part of the
        // search text.
        sql = C + QStringLiteral(" like ") + QivQuotedSQLString(Inner(v));
    } else if (rule == TRule::Ending) {
        // Reversing both sides turns a search for an ending into one for a beginning: %sen becomes
        // nes%, which is matched from the start of the reversed column.
        sql = QStringLiteral("substr(qiv_charutil.reverse(") + C + QStringLiteral("), 1, 200) like ") +
              QStringLiteral("(select substr(qiv_charutil.reverse(") + QivQuotedSQLString(v) +
              QStringLiteral("), 1, 200) from dual)");
    } else {
        // Anything else, an all-blank value too, is the plain string condition.
        sql = StringCondition(fValue);
    }
    DebugWindow()->Print(sql);
    return sql;
}

int TAdvancedStringConstraintHandler::AppropriatenessLevel(const QivRef<IQivNodeField>& i_nodeField,
                                                           const QString& i_value)
{
    if (!i_nodeField->GetField()->IsStringType())
        return 0;
    // With % at both ends the value is not a search for an ending, so %sen% gives 0 while %sen
    // goes on to 35.
    if (!i_value.isEmpty() && i_value.front() == u'%' && i_value.back() == u'%')
        return 0;
    return 35;
}

QivRef<IQivQueryConstraint> TAdvancedStringConstraintHandler::CreateConstraint(const QivRef<IQivNodeField>& i_nodeField,
                                                                               const QString& i_value)
{
    return std::make_shared<TAdvancedStringConstraint>(i_nodeField->GetTableNode(), i_nodeField->GetField(), i_value);
}

QivRef<IQivQueryConstraint> TAdvancedStringConstraintReader::CreateConstraint(const QivRef<IQivTableNode>& i_node,
                                                                              TQivMetaData_Field* i_field,
                                                                              const QString& i_value)
{
    return std::make_shared<TAdvancedStringConstraint>(i_node, i_field, i_value);
}

void QivRegisterAdvancedQueryHandling()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QivRegisterConstraintHandler(std::make_shared<TAdvancedStringConstraintHandler>());
    QivRegisterConstraintReader(std::make_shared<TAdvancedStringConstraintReader>());
}
