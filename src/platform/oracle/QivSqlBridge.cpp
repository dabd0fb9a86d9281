// The SQL bridge: one pass of a tokenizer over the Oracle text, a pass over the names (binds,
// quoted names, package routines, sequences, pseudo-columns), a pass giving each LIKE without an
// ESCAPE of its own an empty one, a pass making every division numeric, then, for statements, a
// pass over the SELECT levels (Oracle outer joins, ROWNUM limits, derived tables without alias)
// and, for anonymous blocks, a pass over the statements of the block (procedure calls, declared
// types).
#include "QivSqlBridge.h"

#include "platform/common/QivException.h"

#include <QHash>
#include <QReadWriteLock>
#include <QSet>

#include <algorithm>
#include <memory>
#include <atomic>
#include <vector>

namespace {

enum class T { Ws, Comment, Str, Name, Num, Bind, Op, LP, RP, Comma, Semi, Dot, Expr };

struct Tok {
    T t = T::Ws;
    QString text;      // the output text
    QStringList parts; // Name: the parts of a dotted or quoted name, folded to lower case where Oracle folds;
                       // empty for a single unquoted name (its text is the name)
    bool quoted = false; // Name: a single part written in double quotes
};

struct Node {
    Tok tok;
    bool group = false;        // a parenthesized group: kids are what stands between the parentheses
    bool subquery = false;     // a group whose first word is SELECT or WITH (also inside more parentheses)
    std::vector<Node> kids;
    // text the select pass writes around the node (an alias, LIMIT, a parenthesis); few nodes get
    // any, and a long statement has hundreds of thousands of nodes
    struct Around {
        QString before, after;
    };
    // copies as a value, so that a copied node keeps its text
    struct AroundPtr : std::unique_ptr<Around> {
        AroundPtr() = default;
        AroundPtr(AroundPtr&&) noexcept = default;
        AroundPtr& operator=(AroundPtr&&) noexcept = default;
        AroundPtr(const AroundPtr& o) : std::unique_ptr<Around>(o ? std::make_unique<Around>(*o) : nullptr) {}
        AroundPtr& operator=(const AroundPtr& o)
        {
            if (this != &o) reset(o ? new Around(*o) : nullptr);
            return *this;
        }
    };
    AroundPtr around;
    Around& Wrap()
    {
        if (!around) around.reset(new Around);
        return *around;
    }
};

// Parentheses nest at most this deep; a statement of the program's own stays far below it, and
// the passes over the tree of groups recurse once per level.
constexpr int kMaxDepth = 256;

[[noreturn]] void Fail(const QString& what)
{
    throw Exception(QStringLiteral("SQL-oversetting feilet: ") + what);
}

// Refuses unbalanced parentheses and nesting past kMaxDepth, before any pass looks for a partner.
void CheckParentheses(const std::vector<Tok>& v)
{
    int depth = 0;
    for (const Tok& t : v) {
        if (t.t == T::LP) {
            if (++depth > kMaxDepth)
                Fail(QStringLiteral("parentesene er nøstet dypere enn %1 nivåer").arg(kMaxDepth));
        } else if (t.t == T::RP && --depth < 0) {
            Fail(QStringLiteral("for mange høyreparenteser"));
        }
    }
    if (depth) Fail(QStringLiteral("parentes uten avslutning"));
}

// The partner of every parenthesis and of every CASE (its END), -1 elsewhere: one pass, so that
// a pass asking for many partners stays linear. The text must be balanced (CheckParentheses).
std::vector<int> Partners(const std::vector<Tok>& v);

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// ---------------------------------------------------------------------------------------------
// Tokenizer

std::vector<Tok> Tokenize(const QString& s)
{
    std::vector<Tok> out;
    // at most a token a character, and room for what the passes insert; pages untouched cost nothing
    out.reserve(s.size() + s.size() / 2 + 8);
    const int n = s.size();
    const QChar* d = s.constData();
    int i = 0;
    // Token texts point into the statement's own text (which outlives the translation): no copies.
    static const QString kSpace = QStringLiteral(" ");
    auto raw = [&](int from, int to) { return QString::fromRawData(d + from, to - from); };
    auto push = [&](T t, int from, int to) {
        if (t == T::Ws && to - from == 1 && d[from] == u' ') out.push_back(Tok{t, kSpace, {}, false});
        else out.push_back(Tok{t, raw(from, to), {}, false});
    };
    // Past the closing quote of a text or a quoted name whose opening one stands before i (a quote
    // written twice is one quote inside).
    auto skipQuoted = [&](char16_t quote, const QString& unclosed) {
        for (;;) {
            if (i >= n) Fail(unclosed);
            if (d[i] == quote) {
                if (i + 1 < n && d[i + 1] == quote) { i += 2; continue; }
                ++i;
                return;
            }
            ++i;
        }
    };
    const QString textUnclosed = QStringLiteral("tekstkonstant uten avsluttende apostrof");
    while (i < n) {
        const QChar c = d[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && d[i].isSpace()) ++i;
            push(T::Ws, start, i);
        } else if (c == u'-' && i + 1 < n && d[i + 1] == u'-') {
            while (i < n && d[i] != u'\n') ++i;
            push(T::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && d[i + 1] == u'*') {
            const int end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) Fail(QStringLiteral("kommentar uten slutt"));
            i = end + 2;
            push(T::Comment, start, i);
        } else if ((c == u'n' || c == u'N') && i + 1 < n && d[i + 1] == u'\''
                   && (out.empty() || out.back().t != T::Name)) {
            // N'...': Oracle's national text is the same text here; written as an ordinary literal
            i += 2;
            skipQuoted(u'\'', textUnclosed);
            push(T::Str, start + 1, i);
        } else if ((c == u'q' || c == u'Q') && i + 2 < n && d[i + 1] == u'\''
                   && (out.empty() || out.back().t != T::Name)) {
            // q'[...]': written out as an ordinary literal
            QChar open = d[i + 2];
            QChar close = open == u'[' ? u']' : open == u'(' ? u')' : open == u'{' ? u'}' : open == u'<' ? u'>' : open;
            int j = i + 3;
            while (j + 1 < n && !(d[j] == close && d[j + 1] == u'\'')) ++j;
            if (j + 1 >= n) Fail(textUnclosed);
            QString body = s.mid(i + 3, j - i - 3);
            body.replace(u'\'', QStringLiteral("''"));
            i = j + 2;
            out.push_back(Tok{T::Str, u'\'' + body + u'\'', {}, false});
        } else if (c == u'\'') {
            ++i;
            skipQuoted(u'\'', textUnclosed);
            push(T::Str, start, i);
        } else if (c == u'"') {
            ++i;
            skipQuoted(u'"', QStringLiteral("navn i anførselstegn uten avslutning"));
            Tok t{T::Name, raw(start, i), {}, true};
            t.parts << s.mid(start + 1, i - start - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            out.push_back(std::move(t));
        } else if (IsIdentStart(c)) {
            while (i < n && IsIdentChar(d[i])) ++i;
            const QString name = raw(start, i);
            if (name.contains(u'#')) {
                // Oracle allows # in a plain name; PostgreSQL reads it as an operator, so the
                // name is written quoted (in lower case, as PostgreSQL folds plain names).
                Tok t{T::Name, QLatin1Char('"') + name.toLower() + QLatin1Char('"'), {}, true};
                t.parts << name.toLower();
                out.push_back(std::move(t));
            } else {
                out.push_back(Tok{T::Name, name, {}, false});
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && d[i + 1].isDigit())) {
            while (i < n && (d[i].isDigit() || d[i] == u'.')) {
                if (d[i] == u'.' && i + 1 < n && d[i + 1] == u'.') break;
                ++i;
            }
            if (i < n && (d[i] == u'e' || d[i] == u'E')
                && ((i + 1 < n && d[i + 1].isDigit())
                    || (i + 2 < n && (d[i + 1] == u'+' || d[i + 1] == u'-') && d[i + 2].isDigit()))) {
                i += 2;
                while (i < n && d[i].isDigit()) ++i;
            }
            push(T::Num, start, i);
        } else if (c == u':') {
            if (i + 1 < n && (d[i + 1] == u'=' || d[i + 1] == u':')) {
                i += 2;
                push(T::Op, start, i);
            } else if (i + 1 < n && (IsIdentStart(d[i + 1]) || d[i + 1].isDigit())) {
                i += 1;
                while (i < n && IsIdentChar(d[i])) ++i;
                push(T::Bind, start, i);
            } else {
                ++i;
                push(T::Op, start, i);
            }
        } else if (c == u'(') { ++i; push(T::LP, start, i); }
        else if (c == u')') { ++i; push(T::RP, start, i); }
        else if (c == u',') { ++i; push(T::Comma, start, i); }
        else if (c == u';') { ++i; push(T::Semi, start, i); }
        else if (c == u'.') { ++i; push(T::Dot, start, i); }
        else {
            static const char* const two[] = {"<=", ">=", "<>", "!=", "^=", "||", "=>", "**", "..", "<<", ">>"};
            int len = 1;
            if (i + 1 < n) {
                for (const char* t : two)
                    if (d[i] == QLatin1Char(t[0]) && d[i + 1] == QLatin1Char(t[1])) { len = 2; break; }
            }
            i += len;
            push(T::Op, start, i);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Names

// Routines without arguments: "package.routine" and, to turn most names away without building a
// string, the routine parts alone.
struct NoArgRegistry {
    QSet<QString> names{QStringLiteral("qiv_role_admin.get_enabled_roles")};
    QSet<QString> routines{QStringLiteral("get_enabled_roles")};
};
NoArgRegistry& NoArgRoutines()
{
    static NoArgRegistry registry;
    return registry;
}
QReadWriteLock& NoArgLock()
{
    static QReadWriteLock lock;
    return lock;
}
// Counts registrations: a translation made while one came in is not cached.
std::atomic<quint64> gNoArgGeneration{0};

bool IsReservedPg(const QString& w)
{
    static const QSet<QString> words{
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "both", "case", "cast",
        "check", "collate", "column", "constraint", "create", "current_catalog", "current_date", "current_role",
        "current_time", "current_timestamp", "current_user", "default", "deferrable", "desc", "distinct", "do",
        "else", "end", "except", "false", "fetch", "for", "foreign", "from", "grant", "group", "having", "in",
        "initially", "intersect", "into", "lateral", "leading", "limit", "localtime", "localtimestamp", "not",
        "null", "offset", "on", "only", "or", "order", "placing", "primary", "references", "returning", "select",
        "session_user", "some", "symmetric", "table", "then", "to", "trailing", "true", "union", "unique", "user",
        "using", "variadic", "when", "where", "window", "with"};
    return words.contains(w);
}

// A quoted name: all upper case folds to lower case (without quotes when it is a plain identifier);
// mixed case stays as written.
void FoldQuoted(Tok& t)
{
    const QString& raw = t.parts.first();
    bool hasLetter = false, upperOnly = !raw.isEmpty();
    for (QChar c : raw) {
        if (c.isLetter()) {
            hasLetter = true;
            if (c.isLower()) { upperOnly = false; break; }
        }
    }
    if (!hasLetter || !upperOnly) return; // stays quoted as written; parts keep the exact name
    const QString low = raw.toLower();
    bool plain = !low.isEmpty() && (low[0].isLetter() || low[0] == u'_');
    for (QChar c : low)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$')) { plain = false; break; }
    if (plain && !IsReservedPg(low)) {
        t.text = low;
        t.quoted = false;
    } else {
        QString q = low;
        q.replace(u'"', QStringLiteral("\"\""));
        t.text = u'"' + q + u'"';
    }
    t.parts.first() = low;
}

int NextSig(const std::vector<Tok>& v, int i)
{
    const int n = int(v.size());
    while (i < n && (v[i].t == T::Ws || v[i].t == T::Comment)) ++i;
    return i;
}
int PrevSig(const std::vector<Tok>& v, int i)
{
    while (i >= 0 && (v[i].t == T::Ws || v[i].t == T::Comment)) --i;
    return i;
}

int NParts(const Tok& t) { return t.parts.isEmpty() ? 1 : int(t.parts.size()); }
QString Part(const Tok& t, int i) { return t.parts.isEmpty() ? t.text.toLower() : t.parts[i]; }
QString LastPart(const Tok& t) { return t.parts.isEmpty() ? t.text.toLower() : t.parts.last(); }

bool IsWord(const Tok& t, const char* w)
{
    return t.t == T::Name && !t.quoted && NParts(t) == 1 && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Oracle's dictionary views named with their owner ("sys.session_roles"), as a rights check
// names them: where the server keeps them. So named, a view cannot be taken for an object of the
// user's own schema, which comes first in the session's search path. Empty for any other name.
QString SysViewName(const QString& AName)
{
    if (AName == QLatin1String("session_roles"))
        return QStringLiteral("qiv_support.session_roles");
    if (AName == QLatin1String("dual"))
        return QStringLiteral("oracle.dual");
    return QString();
}

// The name pass. Collapses dotted names into one Name token and rewrites them; replaces binds.
// Works in place: the tokens written (before w) never overtake the ones read (from i on).
std::vector<Tok> RewriteNames(std::vector<Tok>&& in, bool block, QStringList& binds)
{
    const int n = int(in.size());
    int w = 0;
    auto put = [&](Tok&& x) {
        if (&in[w] != &x) in[w] = std::move(x);
        ++w;
    };
    QReadLocker noArgLock(&NoArgLock());
    const NoArgRegistry& noArg = NoArgRoutines();
    // "package.routine" registered? (looks at the routine first: no string is built for column names)
    auto isNoArg = [&](const QString& pkg, const QString& routine) {
        return noArg.routines.contains(routine) && noArg.names.contains(pkg + u'.' + routine);
    };
    QHash<QString, int> bindIndex;
    for (const QString& b : std::as_const(binds)) bindIndex.insert(b, int(bindIndex.size()));
    for (int i = 0; i < n; ++i) {
        Tok& t = in[i];
        if (t.t == T::Bind) {
            const QString name = t.text.mid(1).toUpper();
            auto it = bindIndex.constFind(name);
            if (it == bindIndex.constEnd()) {
                it = bindIndex.insert(name, int(binds.size()));
                binds << name;
            }
            t.text = block ? TQivSqlBridge::BindParamName(name) : QStringLiteral("$%1").arg(it.value() + 1);
            // Oracle reads "then:x" as a word and a bind; written together they would be one name
            if (w > 0 && (in[w - 1].t == T::Name || in[w - 1].t == T::Num || in[w - 1].t == T::Expr))
                t.text.prepend(u' ');
            put(std::move(t));
            continue;
        }
        if (t.t != T::Name) { put(std::move(t)); continue; }
        if (!t.quoted && !(i + 2 < n && in[i + 1].t == T::Dot && in[i + 2].t == T::Name)) {
            // a single unquoted name: only the pseudo-columns and MINUS change
            const int next = NextSig(in, i + 1);
            if (!(next < n && in[next].t == T::LP) && t.text.size() <= 12) {
                if (IsWord(t, "sysdate")) { t.t = T::Expr; t.text = QStringLiteral("oracle.sysdate()"); }
                else if (IsWord(t, "systimestamp")) { t.t = T::Expr; t.text = QStringLiteral("current_timestamp"); }
                else if (IsWord(t, "uid")) { t.t = T::Expr; t.text = QStringLiteral("qiv_support.uid()"); }
                else if (IsWord(t, "minus")) t.text = QStringLiteral("EXCEPT");
            }
            put(std::move(t));
            continue;
        }
        // gather the dotted name
        std::vector<Tok*> parts{&t};
        int j = i + 1;
        while (j + 1 < n && in[j].t == T::Dot && in[j + 1].t == T::Name) {
            parts.push_back(&in[j + 1]);
            j += 2;
        }
        bool anyQuoted = false;
        for (Tok* p : parts)
            if (p->quoted) { FoldQuoted(*p); anyQuoted = true; }
        const int next = NextSig(in, j);
        bool callFollows = next < n && in[next].t == T::LP;
        if (callFollows) { // "(+)" marks an outer join, not a call
            const int plus = NextSig(in, next + 1);
            const int close = plus < n ? NextSig(in, plus + 1) : n;
            if (close < n && in[plus].t == T::Op && in[plus].text == QLatin1String("+") && in[close].t == T::RP)
                callFollows = false;
        }
        Tok r{T::Name, {}, {}, false};
        QStringList texts;
        for (Tok* p : parts) {
            r.parts << Part(*p, 0);
            texts << p->text;
        }
        r.quoted = parts.size() == 1 && parts.front()->quoted;
        const int k = int(parts.size());
        const QString last = r.quoted ? QString() : r.parts.last();
        if (k >= 2 && !parts.back()->quoted && (last == QLatin1String("nextval") || last == QLatin1String("currval"))) {
            QStringList seq = texts.mid(0, k - 1);
            QString name = seq.join(u'.');
            name.replace(u'\'', QStringLiteral("''"));
            r.t = T::Expr;
            r.text = last + QStringLiteral("('") + name + QStringLiteral("')");
        } else if (k == 3 && (callFollows || isNoArg(r.parts[1], r.parts[2]))) {
            r.parts.removeFirst();
            texts.removeFirst();
            r.text = texts.join(u'.');
            if (!callFollows) r.text += QStringLiteral("()");
        } else if (k == 2 && !callFollows && isNoArg(r.parts[0], r.parts[1])) {
            r.text = texts.join(u'.') + QStringLiteral("()");
        } else if (k >= 4 && !callFollows) {
            // Attributes of an object column ("t.image.source.localData"): a name has at most
            // three parts, so the rest are attributes, each taken from the composite before it.
            QString text(k - 2, u'(');
            text += texts[0] + u'.' + texts[1];
            for (int a = 2; a < k; ++a)
                text += QStringLiteral(").") + texts[a];
            r.text = text;
        } else if (k == 2 && !callFollows && r.parts[0] == QLatin1String("sys") && !SysViewName(r.parts[1]).isEmpty()) {
            r.text = SysViewName(r.parts[1]);
        } else if (!anyQuoted) {
            // unchanged: the text as written, without a copy
            const Tok& lastTok = in[j - 1];
            r.text = QString::fromRawData(t.text.constData(),
                                          int(lastTok.text.constData() + lastTok.text.size() - t.text.constData()));
        } else {
            r.text = texts.join(u'.');
        }
        put(std::move(r));
        i = j - 1;
    }
    in.resize(w);
    return std::move(in);
}

// ---------------------------------------------------------------------------------------------
// Tree of parenthesized groups (statements)

bool IsWordN(const Node& x, const char* w);
bool IsSpace(const Node& x);

// How many nodes each level of the tree gets: at the index of a left parenthesis, its group's;
// at the end, the outermost level's. Lets every level take its memory at once: a long statement
// would otherwise copy its nodes over and over while growing.
std::vector<int> KidCounts(const std::vector<Tok>& v)
{
    std::vector<int> counts(v.size() + 1, 0);
    std::vector<int> open{int(v.size())};
    for (int i = 0; i < int(v.size()); ++i) {
        if (v[i].t == T::RP) {
            if (open.size() > 1) open.pop_back();
            continue;
        }
        ++counts[open.back()];
        if (v[i].t == T::LP) open.push_back(i);
    }
    return counts;
}

// The text must be balanced and no deeper than kMaxDepth (CheckParentheses): one level of
// recursion per level of parentheses. counts: KidCounts(v); at is where this level's count is.
std::vector<Node> BuildTree(std::vector<Tok>& v, int& i, bool inGroup, const std::vector<int>& counts, int at)
{
    std::vector<Node> kids;
    kids.reserve(counts[at]);
    const int n = int(v.size());
    while (i < n) {
        Tok& t = v[i];
        if (t.t == T::LP) {
            const int lp = i;
            ++i;
            Node g;
            g.group = true;
            g.tok.t = T::LP;
            g.kids = BuildTree(v, i, true, counts, lp);
            for (const Node& k : g.kids) {
                if (IsSpace(k)) continue;
                g.subquery = k.group ? k.subquery : (IsWordN(k, "select") || IsWordN(k, "with"));
                break;
            }
            kids.push_back(std::move(g));
        } else if (t.t == T::RP) {
            if (!inGroup) Fail(QStringLiteral("for mange høyreparenteser"));
            ++i;
            return kids;
        } else {
            Node x;
            x.tok = std::move(t);
            kids.push_back(std::move(x));
            ++i;
        }
    }
    if (inGroup) Fail(QStringLiteral("parentes uten avslutning"));
    return kids;
}

void Render(const std::vector<Node>& v, QString& out);

void RenderNode(const Node& x, QString& out)
{
    if (x.around) out += x.around->before;
    if (x.group) {
        out += u'(';
        Render(x.kids, out);
        out += u')';
    } else {
        out += QStringView(x.tok.text); // a copy: token texts may point into the caller's text
    }
    if (x.around) out += x.around->after;
}

void Render(const std::vector<Node>& v, QString& out)
{
    for (const Node& x : v) RenderNode(x, out);
}

QString RenderRange(const std::vector<Node>& v, int from, int to)
{
    QString s;
    for (int i = from; i < to; ++i) RenderNode(v[i], s);
    return s;
}

// Takes a node out of the text without moving the nodes after it: it becomes an empty blank.
void Blank(Node& x)
{
    x.group = x.subquery = false;
    x.kids.clear();
    x.tok = Tok{T::Ws, QString(), {}, false};
    x.around.reset();
}

bool IsSpace(const Node& x) { return !x.group && (x.tok.t == T::Ws || x.tok.t == T::Comment); }
bool IsWordN(const Node& x, const char* w) { return !x.group && IsWord(x.tok, w); }
int NextSigN(const std::vector<Node>& v, int i, int end)
{
    while (i < end && IsSpace(v[i])) ++i;
    return i;
}
int PrevSigN(const std::vector<Node>& v, int i, int begin)
{
    while (i >= begin && IsSpace(v[i])) --i;
    return i;
}

// "(select ...)", also "((select ...))": found when the tree was built.
bool IsSubquery(const Node& g) { return g.group && g.subquery; }

bool IsMarker(const Node& g)
{
    if (!g.group) return false;
    int i = NextSigN(g.kids, 0, int(g.kids.size()));
    if (i >= int(g.kids.size()) || g.kids[i].group || g.kids[i].tok.t != T::Op || g.kids[i].tok.text != QLatin1String("+"))
        return false;
    return NextSigN(g.kids, i + 1, int(g.kids.size())) == int(g.kids.size());
}

bool ContainsMarker(const std::vector<Node>& v, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (!v[i].group) continue;
        if (IsMarker(v[i])) return true;
        if (!IsSubquery(v[i]) && ContainsMarker(v[i].kids, 0, int(v[i].kids.size()))) return true;
    }
    return false;
}

QString Qualifier(const Tok& t)
{
    if (t.t != T::Name || NParts(t) < 2) return {};
    return t.parts.mid(0, t.parts.size() - 1).join(u'.');
}

// Removes the "(+)" marks of a condition; gives the qualifiers of the marked columns and of all
// columns named.
void ScanCondition(std::vector<Node>& v, QStringList& marked, QStringList& named)
{
    for (int i = 0; i < int(v.size()); ++i) {
        Node& x = v[i];
        if (x.group) {
            if (IsMarker(x)) {
                const int p = PrevSigN(v, i - 1, 0);
                if (p < 0 || v[p].group || v[p].tok.t != T::Name || NParts(v[p].tok) < 2)
                    Fail(QStringLiteral("(+) må stå etter en kolonne med tabellnavn eller alias"));
                marked << Qualifier(v[p].tok);
                Blank(x);
                // drop blanks between the column and the removed mark
                for (int b = i - 1; b > p && IsSpace(v[b]) && v[b].tok.t == T::Ws; --b) Blank(v[b]);
            } else if (!IsSubquery(x)) {
                ScanCondition(x.kids, marked, named);
            }
        } else if (x.tok.t == T::Name && NParts(x.tok) >= 2) {
            named << Qualifier(x.tok);
        }
    }
}

struct Ctx {
    int derivedCount = 0;
};

bool IsOneOf(const Node& x, std::initializer_list<const char*> words)
{
    if (x.group || x.tok.t != T::Name || x.tok.quoted || NParts(x.tok) != 1) return false;
    for (const char* k : words)
        if (x.tok.text.compare(QLatin1String(k), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The piece's text without outer blanks; a line comment at its end keeps its line end, so that it
// does not swallow what is written after the piece.
QString Trimmed(const std::vector<Node>& v, int from, int to)
{
    QString s = RenderRange(v, from, to).trimmed();
    int last = to - 1;
    while (last >= from && !v[last].group && v[last].tok.t == T::Ws) --last;
    if (last >= from && !v[last].group && v[last].tok.t == T::Comment && v[last].tok.text.startsWith(QLatin1String("--")))
        s += u'\n';
    return s;
}

void ProcessLevel(std::vector<Node>& items, Ctx& ctx);

// Does the query block [s, e) (items[s] its SELECT, items[from] its FROM) group its rows, make
// them distinct, or compute aggregates or window functions over them?
bool Summarises(const std::vector<Node>& items, int s, int from, int e)
{
    const int first = NextSigN(items, s + 1, e);
    if (first < e && IsOneOf(items[first], {"distinct", "unique"})) return true;
    for (int i = s + 1; i < e; ++i) {
        if (items[i].group) continue;
        if (IsOneOf(items[i], {"group", "having", "over"})) return true;
        if (i < from && IsOneOf(items[i], {"count", "sum", "avg", "min", "max", "listagg", "stddev", "variance",
                                             "median", "wm_concat"})) {
            const int nx = NextSigN(items, i + 1, e);
            if (nx < e && items[nx].group) return true;
        }
    }
    return false;
}

// One SELECT of a level: items[s] is the SELECT keyword, e is the end of its query block. The
// nodes keep their places (what the pass adds goes around them, what it removes becomes blank),
// so that many SELECTs of one level cost no more than one.
void ProcessSelect(std::vector<Node>& items, int s, int e, bool inSetOp, Ctx& ctx)
{
    // clause positions at this level
    int from = -1, where = -1, fromEnd = -1, whereEnd = -1;
    for (int i = s + 1; i < e; ++i) {
        const Node& x = items[i];
        if (x.group) continue;
        if (from < 0 && IsWordN(x, "from")) { from = i; continue; }
        if (from >= 0 && where < 0 && IsWordN(x, "where")) { where = i; if (fromEnd < 0) fromEnd = i; continue; }
        if (from >= 0 && IsOneOf(x, {"group", "having", "order", "connect", "start", "for", "limit", "offset", "fetch", "window", "model"})) {
            if (fromEnd < 0) fromEnd = i;
            if (where >= 0 && whereEnd < 0) whereEnd = i;
            break;
        }
    }
    if (from < 0) return;
    if (fromEnd < 0) fromEnd = e;
    if (where >= 0 && whereEnd < 0) whereEnd = e;

    // derived tables without alias
    for (int i = from + 1; i < fromEnd; ++i) {
        if (!items[i].group || !IsSubquery(items[i])) continue;
        const int nx = NextSigN(items, i + 1, fromEnd);
        if (nx == fromEnd || items[nx].tok.t == T::Comma
            || IsOneOf(items[nx], {"on", "join", "left", "right", "inner", "full", "cross", "natural", "using"})) {
            items[i].Wrap().after += QStringLiteral(" qiv_dt%1").arg(++ctx.derivedCount);
        }
    }
    if (where < 0) return;

    const bool hasMarker = ContainsMarker(items, from + 1, whereEnd);
    bool hasRownum = false;
    for (int i = where + 1; i < whereEnd; ++i)
        if (IsWordN(items[i], "rownum")) { hasRownum = true; break; }
    if (!hasMarker && !hasRownum) return;

    // the conditions of WHERE, split at the top-level ANDs
    std::vector<std::pair<int, int>> conj;
    {
        int start = where + 1;
        int pendingBetween = 0;
        for (int i = where + 1; i < whereEnd; ++i) {
            const Node& x = items[i];
            if (IsWordN(x, "between")) ++pendingBetween;
            else if (IsWordN(x, "and")) {
                if (pendingBetween > 0) { --pendingBetween; continue; }
                conj.emplace_back(start, i);
                start = i + 1;
            } else if (IsWordN(x, "or")) {
                if (hasMarker) Fail(QStringLiteral("(+) kan ikke stå i en WHERE med OR på øverste nivå"));
                if (hasRownum) return; // a ROWNUM condition under OR stays as written
            }
        }
        conj.emplace_back(start, whereEnd);
    }

    QString limit;
    std::vector<bool> keep(conj.size(), true);
    if (hasRownum) {
        for (size_t c = 0; c < conj.size(); ++c) {
            auto [a, b] = conj[c];
            int i1 = NextSigN(items, a, b);
            if (i1 >= b || !IsWordN(items[i1], "rownum")) continue;
            int i2 = NextSigN(items, i1 + 1, b);
            if (i2 >= b || items[i2].group || items[i2].tok.t != T::Op) continue;
            int i3 = NextSigN(items, i2 + 1, b);
            if (i3 >= b || items[i3].group || (items[i3].tok.t != T::Num && items[i3].tok.t != T::Bind)) continue;
            if (NextSigN(items, i3 + 1, b) != b) continue;
            const QString op = items[i2].tok.text;
            const QString val = items[i3].tok.text;
            if (op == QLatin1String("<=")) limit = val;
            else if (op == QLatin1String("<")) {
                if (items[i3].tok.t == T::Num) {
                    bool ok = false;
                    const qlonglong v = val.toLongLong(&ok);
                    if (!ok) continue;
                    limit = QString::number(qMax<qlonglong>(0, v - 1));
                } else {
                    limit = QStringLiteral("(") + val + QStringLiteral(" - 1)");
                }
            } else if (op == QLatin1String("=") && val == QLatin1String("1")) limit = QStringLiteral("1");
            else continue;
            keep[c] = false;
        }
        // ROWNUM picks the rows before they are grouped, counted or made distinct; a LIMIT after
        // those would answer something else ("count(*) ... where rownum <= 1" would count all).
        if (!limit.isEmpty() && Summarises(items, s, from, e))
            Fail(QStringLiteral("ROWNUM kan ikke oversettes i en spørring som grupperer, teller eller fjerner like rader"));
    }

    QString fromBody;
    std::vector<QString> kept;
    if (hasMarker) {
        // the tables of FROM
        struct Item { int a, b; QString alias, table, last; bool optional = false; QStringList on; QSet<int> deps; };
        std::vector<Item> tabs;
        {
            int start = from + 1;
            for (int i = from + 1; i <= fromEnd; ++i) {
                if (i < fromEnd && IsOneOf(items[i], {"join"}))
                    Fail(QStringLiteral("(+) kan ikke blandes med JOIN i samme FROM"));
                if (i == fromEnd || (!items[i].group && items[i].tok.t == T::Comma)) {
                    Item it{start, i, {}, {}, {}, false, {}, {}};
                    std::vector<int> sig;
                    for (int k = start; k < i; ++k)
                        if (!IsSpace(items[k])) sig.push_back(k);
                    if (sig.empty()) Fail(QStringLiteral("tom tabell i FROM"));
                    const Node& first = items[sig.front()];
                    if (!first.group && first.tok.t == T::Name) {
                        it.table = first.tok.parts.isEmpty() ? LastPart(first.tok) : first.tok.parts.join(u'.');
                        it.last = LastPart(first.tok);
                    }
                    if (sig.size() > 1) {
                        const Node& al = items[sig.back()];
                        if (!al.group && al.tok.t == T::Name && NParts(al.tok) == 1) it.alias = Part(al.tok, 0);
                    }
                    tabs.push_back(std::move(it));
                    start = i + 1;
                }
            }
        }
        // a qualifier names the first table with that alias, or without alias with that name
        QHash<QString, int> byAlias, byName;
        for (int k = 0; k < int(tabs.size()); ++k) {
            const Item& it = tabs[k];
            if (!it.alias.isEmpty()) {
                byAlias.insert(it.alias, qMin(k, byAlias.value(it.alias, k)));
            } else {
                byName.insert(it.table, qMin(k, byName.value(it.table, k)));
                byName.insert(it.last, qMin(k, byName.value(it.last, k)));
            }
        }
        auto find = [&](const QString& q) -> int {
            const int a = byAlias.value(q, -1), b = byName.value(q, -1);
            return a < 0 ? b : b < 0 ? a : qMin(a, b);
        };
        for (size_t c = 0; c < conj.size(); ++c) {
            if (!keep[c]) continue;
            auto [a, b] = conj[c];
            if (!ContainsMarker(items, a, b)) {
                kept.push_back(Trimmed(items, a, b));
                continue;
            }
            std::vector<Node> cond(items.begin() + a, items.begin() + b);
            QStringList marked, named;
            ScanCondition(cond, marked, named);
            marked.removeDuplicates();
            if (marked.size() != 1)
                Fail(QStringLiteral("(+) på kolonner fra flere tabeller i samme betingelse: ") + Trimmed(items, a, b));
            const int opt = find(marked.first());
            if (opt < 0) Fail(QStringLiteral("(+) på en tabell som ikke står i FROM: ") + marked.first());
            Item& it = tabs[opt];
            it.optional = true;
            it.on << Trimmed(cond, 0, int(cond.size()));
            for (const QString& q : named) {
                const int k = find(q);
                if (k >= 0 && k != opt) it.deps.insert(k);
            }
            keep[c] = false;
        }
        std::vector<bool> placed(tabs.size(), false);
        int placedCount = 0;
        for (size_t k = 0; k < tabs.size(); ++k) {
            if (tabs[k].optional) continue;
            if (!fromBody.isEmpty()) fromBody += QStringLiteral(" CROSS JOIN ");
            fromBody += Trimmed(items, tabs[k].a, tabs[k].b);
            placed[k] = true;
            ++placedCount;
        }
        if (placedCount == 0) Fail(QStringLiteral("alle tabellene i FROM er merket med (+)"));
        while (placedCount < int(tabs.size())) {
            bool progress = false;
            for (size_t k = 0; k < tabs.size(); ++k) {
                if (placed[k]) continue;
                bool ready = true;
                for (int d : tabs[k].deps)
                    if (!placed[d]) { ready = false; break; }
                if (!ready) continue;
                fromBody += QStringLiteral(" LEFT JOIN ") + Trimmed(items, tabs[k].a, tabs[k].b)
                    + QStringLiteral(" ON ") + tabs[k].on.join(QStringLiteral(" AND "));
                placed[k] = true;
                ++placedCount;
                progress = true;
            }
            if (!progress) Fail(QStringLiteral("(+)-betingelsene danner en ring mellom tabellene"));
        }
    } else {
        fromBody = Trimmed(items, from + 1, fromEnd);
        for (size_t c = 0; c < conj.size(); ++c)
            if (keep[c]) kept.push_back(Trimmed(items, conj[c].first, conj[c].second));
    }

    // FROM and WHERE are written anew into the first node after FROM; the other nodes up to the
    // end of WHERE become empty blanks, except its trailing blanks, which stay
    int k = whereEnd - 1;
    while (k > where && !items[k].group && items[k].tok.t == T::Ws) --k;
    QString text = u' ' + fromBody;
    if (!kept.empty()) {
        text += u' ' + items[where].tok.text + u' ';
        for (size_t c = 0; c < kept.size(); ++c) {
            if (c) text += QStringLiteral(" AND ");
            text += kept[c];
        }
    }
    if (RenderRange(items, k + 1, whereEnd).isEmpty() && whereEnd < e) text += u' ';
    for (int b = from + 1; b <= k; ++b) Blank(items[b]);
    items[from + 1].tok = Tok{T::Expr, text, {}, false};

    if (!limit.isEmpty()) {
        const int last = PrevSigN(items, e - 1, s);
        items[last].Wrap().after += QStringLiteral(" LIMIT ") + limit + (inSetOp ? QStringLiteral(")") : QString());
        if (inSetOp) items[s].Wrap().before.prepend(u'(');
    }
}

void ProcessLevel(std::vector<Node>& items, Ctx& ctx)
{
    for (Node& x : items)
        if (x.group) ProcessLevel(x.kids, ctx);
    bool setOp = false;
    for (const Node& x : items)
        if (IsOneOf(x, {"union", "intersect", "except"})) { setOp = true; break; }
    // each SELECT of this level, from the last to the first so that earlier positions stay valid
    int end = int(items.size());
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const Node& x = items[i];
        if (IsOneOf(x, {"union", "intersect", "except"}) || (!x.group && x.tok.t == T::Semi)) {
            end = i;
        } else if (IsWordN(x, "select")) {
            ProcessSelect(items, i, end, setOp, ctx);
            end = i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Blocks

bool IsBlockKeyword(const QString& w)
{
    static const QSet<QString> words{
        "if", "for", "while", "loop", "select", "insert", "update", "delete", "merge", "open", "fetch", "close",
        "exit", "raise", "return", "execute", "null", "commit", "rollback", "savepoint", "end", "case", "goto",
        "begin", "declare", "exception", "when", "elsif", "else", "then", "lock", "set", "with", "pragma",
        "forall", "continue", "perform", "call", "cursor", "type", "subtype", "get", "assert"};
    return words.contains(w);
}

int MatchParen(const std::vector<Tok>& v, int i)
{
    int depth = 0;
    for (; i < int(v.size()); ++i) {
        if (v[i].t == T::LP) ++depth;
        else if (v[i].t == T::RP && --depth == 0) return i;
    }
    Fail(QStringLiteral("parentes uten avslutning"));
}

// "a.b.c" to "b.c": a package routine or type named with its schema.
void DropFirstPart(Tok& t)
{
    bool inQuote = false;
    for (int i = 0; i < t.text.size(); ++i) {
        const QChar c = t.text[i];
        if (c == u'"') inQuote = !inQuote;
        else if (c == u'.' && !inQuote) {
            t.text.remove(0, i + 1);
            t.parts.removeFirst();
            return;
        }
    }
}

// The names a block declares itself (variables, records, loop records).
QSet<QString> DeclaredNames(const std::vector<Tok>& v)
{
    QSet<QString> names;
    bool inDecl = false, atStart = false, afterFor = false;
    int depth = 0;
    for (const Tok& t : v) {
        if (t.t == T::Ws || t.t == T::Comment) continue;
        if (t.t == T::LP) ++depth;
        else if (t.t == T::RP) --depth;
        if (depth > 0 || t.t == T::LP || t.t == T::RP) { atStart = afterFor = false; continue; }
        if (t.t == T::Semi) { atStart = inDecl; continue; }
        if (t.t == T::Name && NParts(t) == 1) {
            if (IsWord(t, "declare")) { inDecl = atStart = true; continue; }
            if (IsWord(t, "begin")) { inDecl = atStart = false; continue; }
            if (atStart || afterFor) names.insert(Part(t, 0).toLower());
            afterFor = IsWord(t, "for");
        } else {
            afterFor = false;
        }
        atStart = false;
    }
    return names;
}

// ":x := pkg.f(A => ..., B => ...);": the value of a package function, called by name, for the
// client (as the wrappers of the packages read it). An Oracle
// function with out parameters is a procedure here, whose out parameters are INOUT parameters and
// whose last INOUT parameter function_result carries the value (db/README.md); PostgreSQL calls it
// with CALL, and the value comes back in the variable passed for function_result. Which of the two
// the routine is, the catalogue says when the statement runs:
//   IF <a procedure pkg.f> THEN CALL pkg.f(A => ..., B => ..., function_result => :x);
//   ELSE :x := pkg.f(A => ..., B => ...); END IF;
// Answers the position of the statement's ";" when it rewrote the statement at i, else -1.
int ValueOfOutParamFunction(std::vector<Tok>& v, int i)
{
    const int n = int(v.size());
    Tok& target = v[i];
    if (target.t != T::Bind)
        return -1;
    const int assign = NextSig(v, i + 1);
    if (!(assign < n && v[assign].t == T::Op && v[assign].text == QLatin1String(":=")))
        return -1;
    const int routine = NextSig(v, assign + 1);
    if (!(routine < n && v[routine].t == T::Name && NParts(v[routine]) == 2))
        return -1;
    const int open = NextSig(v, routine + 1);
    if (!(open < n && v[open].t == T::LP))
        return -1;
    const int close = MatchParen(v, open);
    const int semi = NextSig(v, close + 1);
    if (!(semi < n && v[semi].t == T::Semi))
        return -1;
    bool named = false;
    int depth = 0;
    QString args;
    for (int k = open + 1; k < close; ++k) {
        if (v[k].t == T::LP) ++depth;
        else if (v[k].t == T::RP) --depth;
        else if (depth == 0 && v[k].t == T::Op && v[k].text == QLatin1String("=>")) named = true;
        args += v[k].text;
    }
    if (!named)
        return -1;
    const auto literal = [](QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    const QString name = v[routine].text;
    const QString value = target.text.trimmed();
    target.text = QStringLiteral("IF EXISTS (SELECT FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace s ON s.oid = "
                                 "p.pronamespace WHERE s.nspname = %1 AND p.proname = %2 AND p.prokind = 'p') THEN CALL %3(%4, "
                                 "function_result => %5); ELSE %6")
                      .arg(literal(Part(v[routine], 0)), literal(Part(v[routine], 1)), name, args, value, target.text);
    v[semi].text = QStringLiteral("; END IF;");
    return semi;
}

QString TranslateBlock(std::vector<Tok>& v)
{
    // balance check
    {
        int depth = 0;
        for (const Tok& t : v) {
            if (t.t == T::LP) ++depth;
            else if (t.t == T::RP && --depth < 0) Fail(QStringLiteral("for mange høyreparenteser"));
        }
        if (depth) Fail(QStringLiteral("parentes uten avslutning"));
    }
    const int n = int(v.size());
    const QSet<QString> locals = DeclaredNames(v);
    // Where a statement's search for its INTO ends: the next ";" or INTO outside parentheses. Found
    // in one pass from the end, so that many SELECTs without INTO (and without ";" between them)
    // cost no more than one.
    std::vector<int> nextStop(n + 1, n);
    {
        std::vector<int> depthBefore(n);
        int d = 0;
        for (int j = 0; j < n; ++j) {
            depthBefore[j] = d;
            if (v[j].t == T::LP) ++d;
            else if (v[j].t == T::RP) --d;
        }
        for (int j = n - 1; j >= 0; --j)
            nextStop[j] = depthBefore[j] == 0 && (v[j].t == T::Semi || IsWord(v[j], "into")) ? j : nextStop[j + 1];
    }
    bool atStart = false;
    bool inDecl = false;
    int depth = 0;
    int caseExpr = 0;
    for (int i = 0; i < n; ++i) {
        Tok& t = v[i];
        if (t.t == T::Ws || t.t == T::Comment) continue;
        if (t.t == T::LP) { ++depth; atStart = false; continue; }
        if (t.t == T::RP) { --depth; atStart = false; continue; }
        if (depth > 0) continue;
        if (t.t == T::Semi) { atStart = true; continue; }
        if (atStart && !inDecl) {
            const int semi = ValueOfOutParamFunction(v, i);
            if (semi > 0) {
                i = semi;
                continue;
            }
        }
        if (t.t != T::Name) { atStart = false; continue; }
        const bool single = NParts(t) == 1 && !t.quoted;
        const QString w = single ? Part(t, 0) : QString();
        if (single && w == QLatin1String("declare")) { inDecl = true; atStart = true; continue; }
        if (single && w == QLatin1String("begin")) { inDecl = false; atStart = true; continue; }
        if (inDecl) {
            if (NParts(t) == 3) { // a package type: package.type
                const int nx = NextSig(v, i + 1);
                if (!(nx < n && v[nx].t == T::Op && v[nx].text == QLatin1String("%"))) DropFirstPart(t);
            }
            if (single) {
                if (w == QLatin1String("number")) t.text = QStringLiteral("numeric");
                else if (w == QLatin1String("pls_integer") || w == QLatin1String("binary_integer")) t.text = QStringLiteral("integer");
                else if (w == QLatin1String("varchar2")) t.text = QStringLiteral("varchar");
                else if (w == QLatin1String("clob")) t.text = QStringLiteral("text");
                else if (w == QLatin1String("blob")) t.text = QStringLiteral("bytea");
            }
            atStart = false;
            continue;
        }
        if (single && w == QLatin1String("case")) {
            if (!atStart) ++caseExpr;
            atStart = false;
            continue;
        }
        if (single && w == QLatin1String("end")) {
            if (caseExpr > 0) --caseExpr;
            atStart = false;
            continue;
        }
        if (single && (w == QLatin1String("then") || w == QLatin1String("else") || w == QLatin1String("loop"))) {
            atStart = caseExpr == 0;
            continue;
        }
        if (NParts(t) >= 2 && NParts(t) <= 3) {
            // a routine without arguments, called or assigned: "pkg.f;", ":x := s.pkg.f;"
            const int nx = NextSig(v, i + 1);
            const int pv = PrevSig(v, i - 1);
            const bool alone = nx < n && v[nx].t == T::Semi
                && (atStart || (pv >= 0 && v[pv].t == T::Op && v[pv].text == QLatin1String(":=")));
            if (alone && (NParts(t) == 3 || !locals.contains(Part(t, 0).toLower()))) {
                if (NParts(t) == 3) DropFirstPart(t);
                if (!t.text.endsWith(u')')) t.text += QStringLiteral("()");
            }
        }
        if (atStart && single && (w == QLatin1String("select") || w == QLatin1String("with"))) {
            // SELECT ... INTO in PL/SQL wants exactly one row: no row is NO_DATA_FOUND, several
            // TOO_MANY_ROWS. PL/pgSQL asks the same only with STRICT. (A SELECT without INTO of its
            // own may reach the INTO of the next: that one gets STRICT once.)
            const int j = nextStop[i + 1];
            if (j < n && v[j].t != T::Semi) {
                const int nx = NextSig(v, j + 1);
                if (!(nx < n && IsWord(v[nx], "strict")) && !v[j].text.endsWith(QLatin1String(" STRICT")))
                    v[j].text += QStringLiteral(" STRICT");
            }
            atStart = false;
            continue;
        }
        if (atStart && !(single && IsBlockKeyword(w))) {
            // a bare call of a procedure?
            const int nx = NextSig(v, i + 1);
            bool isCall = false;
            bool addParens = false;
            if (nx < n && v[nx].t == T::Semi) { isCall = true; addParens = !t.text.endsWith(u')'); }
            else if (nx < n && v[nx].t == T::LP) {
                const int close = MatchParen(v, nx);
                const int after = NextSig(v, close + 1);
                isCall = !(after < n && v[after].t == T::Op && v[after].text == QLatin1String(":="));
            }
            if (isCall) {
                const QString last = LastPart(t).toLower();
                const bool function = last == QLatin1String("raise_application_error")
                    || (NParts(t) == 2 && t.parts.first() == QLatin1String("dbms_output"));
                t.text = (function ? QStringLiteral("PERFORM ") : QStringLiteral("CALL ")) + t.text
                    + (addParens ? QStringLiteral("()") : QString());
            }
        }
        atStart = false;
    }
    QString out;
    for (const Tok& t : v) out += QStringView(t.text);
    return out.trimmed();
}

// ---------------------------------------------------------------------------------------------
// LIKE without ESCAPE

// The last token of the operand that starts at or after token i: literals, binds, names, calls,
// parenthesized expressions and subqueries, CASE ... END, joined by || and arithmetic.
// -1 when the text there is no operand this pass knows.
std::vector<int> Partners(const std::vector<Tok>& v)
{
    std::vector<int> partner(v.size(), -1);
    std::vector<int> parens, cases;
    for (int i = 0; i < int(v.size()); ++i) {
        if (v[i].t == T::LP) parens.push_back(i);
        else if (v[i].t == T::RP && !parens.empty()) { partner[parens.back()] = i; parens.pop_back(); }
        else if (IsWord(v[i], "case")) cases.push_back(i);
        else if (IsWord(v[i], "end") && !cases.empty()) { partner[cases.back()] = i; cases.pop_back(); }
    }
    return partner;
}

bool IsOp(const std::vector<Tok>& v, int k, std::initializer_list<const char*> ops)
{
    if (k >= int(v.size()) || v[k].t != T::Op) return false;
    for (const char* o : ops)
        if (v[k].text == QLatin1String(o)) return true;
    return false;
}

// The first token of the operand at or after token i: past blanks and signs.
int SkipSigns(const std::vector<Tok>& v, int i)
{
    i = NextSig(v, i);
    while (IsOp(v, i, {"+", "-"})) i = NextSig(v, i + 1);
    return i;
}

// The last token of the one operand that starts at token i, -1 where none starts there: a literal,
// a bind, a name, a call (with its KEEP, WITHIN GROUP and OVER clauses, or a column with "(+)"),
// a parenthesized expression or subquery, CASE ... END, date '...'.
int PrimaryEnd(const std::vector<Tok>& v, const std::vector<int>& partner, int i)
{
    const int n = int(v.size());
    if (i >= n) return -1;
    const Tok& t = v[i];
    if (t.t == T::Str || t.t == T::Bind || t.t == T::Num || t.t == T::Expr) return i;
    if (t.t == T::LP || IsWord(t, "case")) return partner[i];
    if (t.t != T::Name) return -1;
    const int nx = NextSig(v, i + 1);
    if (nx < n && v[nx].t == T::Str && (IsWord(t, "date") || IsWord(t, "timestamp")))
        return nx; // date '2020-01-01'
    if (nx >= n || v[nx].t != T::LP) return i;
    int last = partner[nx]; // a call
    for (;;) {
        int w = NextSig(v, last + 1);
        if (w < n && IsWord(v[w], "within")) {
            w = NextSig(v, w + 1);
            if (!(w < n && IsWord(v[w], "group"))) break;
        } else if (!(w < n && (IsWord(v[w], "over") || IsWord(v[w], "keep")))) {
            break;
        }
        const int lp = NextSig(v, w + 1);
        if (!(lp < n && v[lp].t == T::LP)) break;
        last = partner[lp];
    }
    return last;
}

// The last token of the operand that starts at or after token i, with the arithmetic and
// concatenations that follow it; -1 where no operand starts.
int OperandEnd(const std::vector<Tok>& v, const std::vector<int>& partner, int i)
{
    for (;;) {
        const int last = PrimaryEnd(v, partner, SkipSigns(v, i));
        if (last < 0) return -1;
        const int op = NextSig(v, last + 1);
        if (!IsOp(v, op, {"||", "+", "-", "*", "/"})) return last;
        i = op + 1;
    }
}

// Writes text after the given tokens (sorted, unique): one pass over the statement.
void InsertAfter(std::vector<Tok>& v, const std::vector<int>& after, const QString& text)
{
    // in place, from the back: each token moves once, past the insertions before it
    size_t src = v.size();
    v.resize(v.size() + after.size());
    size_t dst = v.size();
    for (auto a = after.rbegin(); a != after.rend(); ++a) {
        while (src > size_t(*a) + 1) v[--dst] = std::move(v[--src]);
        v[--dst] = Tok{T::Expr, text, {}, false};
    }
}

// Oracle's LIKE has no escape character unless the condition names one; PostgreSQL's takes the
// backslash by default ("C:\foto%" would match "C:foto", a pattern ending in "\" is refused).
// Every LIKE without its own ESCAPE gets ESCAPE '' after its pattern.
void AddLikeEscapes(std::vector<Tok>& v)
{
    const std::vector<int> partner = Partners(v);
    std::vector<int> after; // the patterns' last tokens
    for (int i = 0; i < int(v.size()); ++i) {
        if (!IsWord(v[i], "like")) continue;
        const int pv = PrevSig(v, i - 1);
        if (pv < 0 || v[pv].t == T::LP || v[pv].t == T::Comma) continue; // no condition: "(like t)"
        const int last = OperandEnd(v, partner, i + 1);
        if (last < 0) continue;
        const int nx = NextSig(v, last + 1);
        if (nx < int(v.size()) && IsWord(v[nx], "escape")) continue;
        after.push_back(last);
    }
    if (after.empty()) return;
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    InsertAfter(v, after, QStringLiteral(" ESCAPE ''"));
}

// ---------------------------------------------------------------------------------------------
// Division

// Oracle's numbers divide exactly; PostgreSQL divides two integers as integers, so that 1/24 is 0
// and "sysdate - 1/24" the present moment. The divisor of every division is made numeric, which
// makes the division numeric whatever the dividend (a floating one stays floating). The cast binds
// tighter than the division, so it goes after the divisor's one operand (its signs stay outside).
// A decimal literal is numeric already and stays as written.
void NumericDivisions(std::vector<Tok>& v)
{
    const int n = int(v.size());
    std::vector<int> partner;
    std::vector<int> after; // the divisors' last tokens
    for (int i = 0; i < n; ++i) {
        if (!IsOp(v, i, {"/"})) continue;
        if (partner.empty()) partner = Partners(v);
        const int first = SkipSigns(v, i + 1);
        const int last = PrimaryEnd(v, partner, first);
        if (last < 0) continue;
        if (last == first && v[first].t == T::Num
            && !std::all_of(v[first].text.cbegin(), v[first].text.cend(), [](QChar c) { return c.isDigit(); }))
            continue;
        after.push_back(last);
    }
    if (after.empty()) return;
    std::sort(after.begin(), after.end());
    after.erase(std::unique(after.begin(), after.end()), after.end());
    InsertAfter(v, after, QStringLiteral("::numeric"));
}

// ---------------------------------------------------------------------------------------------

// Only blanks, comments and one ";" follow token i (a schema name must not be cut short).
bool NothingButEndAfter(const std::vector<Tok>& v, int i)
{
    int j = NextSig(v, i + 1);
    if (j < int(v.size()) && v[j].t == T::Semi) j = NextSig(v, j + 1);
    return j == int(v.size());
}

// Transaction control in its Oracle forms: "commit [work] [comment '...'] [write [wait|nowait]
// [immediate|batch]]", "rollback [work]", "rollback [work] to [savepoint] x", "savepoint x".
// False for any other text, COMMIT FORCE and ROLLBACK FORCE (distributed transactions) among them.
bool ClassifyTransactionControl(const std::vector<Tok>& toks, TQivBridgeStatement& st)
{
    std::vector<const Tok*> w;
    for (const Tok& t : toks)
        if (t.t != T::Ws && t.t != T::Comment) w.push_back(&t);
    if (!w.empty() && w.back()->t == T::Semi) w.pop_back();
    size_t i = 0;
    auto is = [&](const char* word) { return i < w.size() && IsWord(*w[i], word); };
    // a savepoint is named by one plain name (Oracle folds it to upper case)
    auto name = [&]() -> bool {
        if (i >= w.size() || w[i]->t != T::Name) return false;
        if (!w[i]->quoted) {
            st.savepoint = w[i]->text;
        } else {
            // a plain name with '#' comes quoted from the tokenizer
            if (w[i]->parts.size() != 1 || !w[i]->parts[0].contains(u'#')) return false;
            st.savepoint = w[i]->parts[0].toUpper();
        }
        ++i;
        return true;
    };
    using C = TQivBridgeStatement::Control;
    C control = C::None;
    if (is("commit")) {
        ++i;
        if (is("work")) ++i;
        if (is("comment")) {
            ++i;
            if (i >= w.size() || w[i]->t != T::Str) return false;
            ++i;
        }
        if (is("write")) {
            ++i;
            if (is("wait") || is("nowait")) ++i;
            if (is("immediate") || is("batch")) ++i;
        }
        control = C::Commit;
    } else if (is("rollback")) {
        ++i;
        if (is("work")) ++i;
        control = C::Rollback;
        if (is("to")) {
            ++i;
            if (is("savepoint") && i + 1 < w.size()) ++i;
            if (!name()) return false;
            control = C::RollbackToSavepoint;
        }
    } else if (is("savepoint")) {
        ++i;
        if (!name()) return false;
        control = C::Savepoint;
    }
    if (control == C::None || i != w.size()) {
        st.savepoint.clear();
        return false;
    }
    st.kind = TQivBridgeStatement::Kind::TransactionControl;
    st.control = control;
    return true;
}

QHash<QString, TQivBridgeStatement>& Cache()
{
    static QHash<QString, TQivBridgeStatement> cache;
    return cache;
}
// Hashes of texts translated once and not cached (yet).
QSet<size_t>& TranslatedOnce()
{
    static QSet<size_t> once;
    return once;
}
QReadWriteLock& CacheLock()
{
    static QReadWriteLock lock;
    return lock;
}

} // namespace

QString TQivSqlBridge::BindParamName(const QString& bindName)
{
    QString n = bindName;
    if (n.startsWith(u':')) n.remove(0, 1);
    return QStringLiteral("qivb_") + n.toLower();
}

void TQivSqlBridge::RegisterNoArgRoutine(const QString& qualifiedName)
{
    const QString name = qualifiedName.trimmed().toLower();
    const QString routine = name.section(u'.', -1);
    {
        QWriteLocker lock(&NoArgLock());
        NoArgRegistry& registry = NoArgRoutines();
        if (registry.names.contains(name)) return;
        registry.names.insert(name);
        registry.routines.insert(routine);
        ++gNoArgGeneration;
    }
    // Only a text that names the routine can translate differently now.
    QWriteLocker lock(&CacheLock());
    for (auto it = Cache().begin(); it != Cache().end();) {
        if (it.key().contains(routine, Qt::CaseInsensitive)) it = Cache().erase(it);
        else ++it;
    }
}

TQivBridgeStatement TQivSqlBridge::Translate(const QString& oracleSql)
{
    {
        QReadLocker lock(&CacheLock());
        auto it = Cache().constFind(oracleSql);
        if (it != Cache().constEnd()) return it.value();
    }
    const quint64 generation = gNoArgGeneration.load();
    TQivBridgeStatement st = TranslateUncached(oracleSql);
    // Made once for a text that repeats: the cached translation carries it.
    st.utf8 = st.text.toUtf8();
    const size_t hash = qHash(oracleSql);
    QWriteLocker lock(&CacheLock());
    // A routine registered meanwhile may have come too late for this translation.
    if (gNoArgGeneration.load() != generation) return st;
    // Kept from its second translation on: a search with its values written into the text comes
    // once, and a day of them must neither fill the cache nor push out what repeats.
    if (!TranslatedOnce().remove(hash)) {
        if (TranslatedOnce().size() >= 20000) TranslatedOnce().clear();
        TranslatedOnce().insert(hash);
        return st;
    }
    if (Cache().size() > 20000) Cache().clear();
    Cache().insert(oracleSql, st);
    return st;
}

quint64 TQivSqlBridge::Generation()
{
    return gNoArgGeneration.load();
}

TQivBridgeStatement TQivSqlBridge::TranslateUncached(const QString& oracleSql)
{
    TQivBridgeStatement st;
    std::vector<Tok> toks = Tokenize(oracleSql);
    CheckParentheses(toks);

    // the kind, from the first words
    std::vector<int> sig;
    for (int i = 0; i < int(toks.size()) && sig.size() < 6; ++i)
        if (toks[i].t != T::Ws && toks[i].t != T::Comment) sig.push_back(i);
    auto word = [&](size_t k, const char* w) { return k < sig.size() && IsWord(toks[sig[k]], w); };
    size_t first = 0;
    while (first < sig.size() && toks[sig[first]].t == T::LP) ++first;
    if (word(first, "select") || word(first, "with")) st.kind = TQivBridgeStatement::Kind::Query;
    else if (word(0, "insert") || word(0, "update") || word(0, "delete") || word(0, "merge")) st.kind = TQivBridgeStatement::Kind::Dml;
    else if (word(0, "begin") || word(0, "declare")) st.kind = TQivBridgeStatement::Kind::Block;
    else if (word(0, "alter") && word(1, "session") && word(2, "set") && word(3, "current_schema")
             && sig.size() >= 6 && toks[sig[4]].t == T::Op && toks[sig[4]].text == QLatin1String("=")
             && toks[sig[5]].t == T::Name && NothingButEndAfter(toks, sig[5])) {
        st.kind = TQivBridgeStatement::Kind::SetSchema;
        Tok s = toks[sig[5]];
        if (s.quoted) FoldQuoted(s);
        st.schema = s.quoted || !s.parts.isEmpty() ? QString(s.parts.first().constData(), s.parts.first().size())
                                                   : s.text.toLower();
        return st;
    }
    else if (word(0, "alter") && word(1, "session") && word(2, "set") && sig.size() >= 4
             && toks[sig[3]].t == T::Name && !toks[sig[3]].quoted
             && toks[sig[3]].text.startsWith(QLatin1String("nls_"), Qt::CaseInsensitive)) {
        // Language and format settings of the Oracle client: the layer converts values itself and
        // the server's messages stay as they are, so the statement has nothing to do here.
        st.kind = TQivBridgeStatement::Kind::Query;
        st.readOnly = true;
        st.text = QStringLiteral("SELECT NULL WHERE false");
        return st;
    }

    if ((word(0, "commit") || word(0, "rollback") || word(0, "savepoint")) && ClassifyTransactionControl(toks, st)) {
        st.text = oracleSql.trimmed();
        return st;
    }

    if (st.kind == TQivBridgeStatement::Kind::Block) {
        // a "/" line after the block is no part of it
        int last = PrevSig(toks, int(toks.size()) - 1);
        if (last >= 0 && toks[last].t == T::Op && toks[last].text == QLatin1String("/"))
            toks.erase(toks.begin() + last, toks.end());
        toks = RewriteNames(std::move(toks), true, st.binds);
        AddLikeEscapes(toks);
        NumericDivisions(toks);
        st.text = TranslateBlock(toks);
        return st;
    }

    // a trailing ";" of a plain statement
    {
        int last = PrevSig(toks, int(toks.size()) - 1);
        if (last >= 0 && toks[last].t == T::Semi) toks.erase(toks.begin() + last, toks.end());
    }
    toks = RewriteNames(std::move(toks), false, st.binds);
    AddLikeEscapes(toks);
    NumericDivisions(toks);
    if (st.kind == TQivBridgeStatement::Kind::Query) {
        st.readOnly = true;
        for (int i = 0; i < int(toks.size()); ++i) {
            if (IsWord(toks[i], "for")) {
                const int nx = NextSig(toks, i + 1);
                if (nx < int(toks.size()) && IsWord(toks[nx], "update")) { st.readOnly = false; break; }
            }
        }
    }
    int pos = 0;
    std::vector<Node> tree = BuildTree(toks, pos, false, KidCounts(toks), int(toks.size()));
    Ctx ctx;
    ProcessLevel(tree, ctx);
    QString out;
    out.reserve(oracleSql.size() + 32);
    Render(tree, out);
    if (out.contains(QLatin1String("(+)")) && ContainsMarker(tree, 0, int(tree.size())))
        Fail(QStringLiteral("kan ikke skrive om (+) i denne setningen"));
    st.text = out.trimmed();
    return st;
}

// ---------------------------------------------------------------------------------------------
// The names of a query

namespace {

// Words of the grammar: never a name the query uses.
bool IsGrammarWord(const QString& w)
{
    static const QSet<QString> words{
        "select", "from", "where", "and", "or", "not", "in", "is", "null", "like", "escape", "between", "exists",
        "as", "on", "join", "inner", "outer", "left", "right", "full", "cross", "natural", "using", "group", "by",
        "having", "order", "asc", "desc", "nulls", "first", "last", "union", "all", "intersect", "except", "minus",
        "distinct", "unique", "case", "when", "then", "else", "end", "any", "some", "with", "connect", "start",
        "prior", "nocycle", "fetch", "next", "rows", "row", "only", "offset", "limit", "true", "false", "over",
        "partition", "filter", "within", "lateral", "values", "cast", "interval", "day", "month", "year", "hour",
        "minute", "second", "to", "for", "update", "nowait", "of", "wait", "skip", "locked", "ties", "percent"};
    return words.contains(w);
}

// Grammar words after which an opening parenthesis is grammar wherever they stand: the server
// reserves them, or takes them only in a form of their own, never as a routine's name.
bool ReservedBeforeParenthesis(const QString& w)
{
    static const QSet<QString> words{"in", "exists", "any", "all", "some", "values", "cast", "from", "and", "or",
                                     "not", "select", "as", "on", "when", "then", "else", "where", "row", "using",
                                     "union", "intersect", "except", "with", "between", "distinct", "case"};
    return words.contains(w);
}

// Grammar words that the server also takes for a routine's name before a parenthesis, unless they
// stand after an operand ("x like (...)", "t join (...)").
bool InfixBeforeParenthesis(const QString& w)
{
    static const QSet<QString> words{"like", "is", "join"};
    return words.contains(w);
}

// A grammar word that ends the FROM list of its level.
bool EndsFromList(const QString& w)
{
    static const QSet<QString> words{"where", "group", "order", "having", "connect", "start", "union", "intersect",
                                     "except", "minus", "fetch", "offset", "limit", "select", "for", "window"};
    return words.contains(w);
}

} // namespace

QList<TQivSqlNameUse> TQivSqlBridge::NameUses(const QString& oracleSql, QString* e_text)
{
    using K = TQivSqlNameUse::Kind;
    std::vector<Tok> toks = Tokenize(oracleSql);
    CheckParentheses(toks);
    QList<TQivSqlNameUse> uses;
    auto use = [&](K kind, QStringList parts, QString text) {
        uses.append(TQivSqlNameUse{kind, std::move(parts), std::move(text), false, -1, 0});
    };
    // where each token stands in the text read
    std::vector<qsizetype> offsets(toks.size() + 1, 0);
    for (size_t i = 0; i < toks.size(); ++i)
        offsets[i + 1] = offsets[i] + (toks[i].t == T::Comment ? 1 : toks[i].text.size());

    // What the server could read otherwise than these tokens. Comments go as blanks, so their text
    // never counts. Outside text constants and quoted names the server reads every character
    // beyond ASCII as part of a name, and no other white space than these; a name of more than
    // 63 bytes it cuts short.
    if (e_text) {
        e_text->clear();
        e_text->reserve(oracleSql.size());
    }
    for (const Tok& t : toks) {
        if (t.t == T::Comment) {
            if (e_text) *e_text += u' ';
            // where the server ends a comment elsewhere (a "--" comment at a carriage return, a
            // "/*" comment that it nests), the two read the text after it differently
            const bool line = t.text.startsWith(QLatin1String("--"));
            const qsizetype cr = t.text.indexOf(u'\r');
            if (line && cr >= 0 && cr < t.text.size() - 1)
                use(K::Other, {}, QStringLiteral("--"));
            else if (!line && t.text.indexOf(QLatin1String("/*"), 2) >= 0)
                use(K::Other, {}, QStringLiteral("/*"));
            continue;
        }
        if (e_text) *e_text += t.text;
        if (t.t == T::Name) {
            const QString name = t.quoted ? t.parts.first() : t.text;
            if (name.toUtf8().size() > 63) use(K::Other, {}, t.text);
        }
        if (t.t == T::Str || (t.t == T::Name && t.quoted)) continue;
        for (const QChar c : t.text) {
            const char16_t u = c.unicode();
            const bool plain = (u >= 0x20 && u < 0x7f) || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
            // a letter of a name the server reads as the bridge does: one that folding leaves as it is
            const bool nameLetter = t.t == T::Name && u >= 0x80 && c.isLetterOrNumber() && c.toLower() == c;
            if (!plain && !nameLetter) {
                use(K::Other, {}, QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper());
                break;
            }
        }
    }

    std::vector<int> sig;
    sig.reserve(toks.size());
    for (int i = 0; i < int(toks.size()); ++i)
        if (toks[i].t != T::Ws && toks[i].t != T::Comment) sig.push_back(i);
    const int n = int(sig.size());
    auto at = [&](int k) -> const Tok* { return k >= 0 && k < n ? &toks[sig[k]] : nullptr; };
    auto is = [&](int k, T type) { const Tok* t = at(k); return t && t->t == type; };

    // Where the tables of a query are found: its FROM lists, and those of the queries around it. A
    // table in a FROM list and a WITH query see none of the query around them; each branch of a
    // set operation has its own.
    struct Scope {
        int parent = -1;
        QSet<QString> relations; // names joined by '\0'
    };
    std::vector<Scope> scopes(1);
    auto key = [](const QStringList& parts) { return parts.join(QChar(0)); };
    // What each parenthesis level is in the middle of.
    enum class With { None, Name, AfterName, Body, AfterBody };
    struct Level {
        bool cast = false;         // the arguments of CAST(...)
        bool call = false;         // the arguments of a routine
        bool columns = false;      // the column names of a WITH query
        bool withBody = false;     // the query of a WITH query
        bool from = false;         // in a FROM list (its items, their aliases, the JOINs' conditions)
        bool itemExpected = false; // the next name is an item of the FROM list
        bool condition = false;    // in the condition of a JOIN
        int scope = 0;
        int branchParent = -1;     // the scope a new branch of a set operation looks into
        With with = With::None;
        QString pending;           // the WITH query being read
        QSet<QString> queries;     // the WITH queries of this level
    };
    std::vector<Level> levels(1);
    enum class Prev { Start, Grammar, As, Name, Value, Close, Other };
    Prev prev = Prev::Start;
    QString lastGrammar;       // the grammar word last read, when prev is Grammar
    bool closedCall = false;   // the last closing parenthesis ended a routine's arguments
    bool typeNext = false;
    bool castNext = false;
    bool callNext = false;
    std::vector<std::pair<int, int>> references; // (use, scope) to resolve at the end
    auto partOf = [](const Tok& t) {
        if (!t.quoted) return t.text.toLower();
        Tok folded = t;
        FoldQuoted(folded);
        return folded.parts.first();
    };
    auto inFromItem = [](const Level& l) { return l.from && l.itemExpected && !l.condition && !l.call; };

    for (int k = 0; k < n; ++k) {
        const Tok& t = *at(k);
        Level& level = levels.back();
        switch (t.t) {
        case T::LP: {
            Level inner;
            inner.cast = castNext;
            inner.call = callNext || castNext;
            inner.columns = level.with == With::AfterName;
            inner.withBody = level.with == With::Body;
            const bool isolated = inFromItem(level) || inner.withBody;
            scopes.push_back(Scope{isolated ? -1 : level.scope, {}});
            inner.scope = int(scopes.size()) - 1;
            inner.branchParent = scopes.back().parent;
            castNext = callNext = false;
            levels.push_back(std::move(inner));
            prev = Prev::Start;
            continue;
        }
        case T::RP: {
            closedCall = false;
            if (levels.size() > 1) {
                const Level inner = std::move(levels.back());
                levels.pop_back();
                Level& outer = levels.back();
                closedCall = inner.call;
                if (inner.withBody) {
                    outer.queries.insert(outer.pending);
                    outer.with = With::AfterBody;
                }
                if (inFromItem(outer)) outer.itemExpected = false; // the parentheses were the item
            }
            prev = Prev::Close;
            continue;
        }
        case T::Comma:
            if (level.from) {
                level.condition = false;
                level.itemExpected = true;
            }
            if (level.with == With::AfterBody) level.with = With::Name;
            prev = Prev::Other;
            continue;
        case T::Str:
        case T::Num:
        case T::Bind:
            prev = Prev::Value;
            continue;
        case T::Op:
            if (t.text.contains(u'$')) use(K::Other, {}, t.text);
            typeNext = t.text == QLatin1String("::");
            prev = Prev::Other;
            continue;
        case T::Dot: {
            // a dot that no name stands before: the attribute of an expression, or worse
            QString text = t.text;
            if (const Tok* nx = at(k + 1); nx && (nx->t == T::Name || nx->t == T::Op)) {
                text += nx->text;
                ++k;
            }
            use(K::Other, {}, text);
            prev = Prev::Name;
            continue;
        }
        case T::Name:
            break;
        default:
            prev = Prev::Other;
            continue;
        }

        // a name, with the parts that dots join to it
        const int first = k;
        QStringList parts{partOf(t)};
        QString text = t.text;
        while (is(k + 1, T::Dot) && (is(k + 2, T::Name) || (is(k + 2, T::Op) && at(k + 2)->text == QLatin1String("*")))) {
            const Tok& part = *at(k + 2);
            parts << (part.t == T::Name ? partOf(part) : part.text);
            text += QLatin1Char('.') + part.text;
            k += 2;
        }
        const bool plainWord = parts.size() == 1 && !t.quoted;
        const QString word = plainWord ? parts.first() : QString();
        const bool opens = is(k + 1, T::LP);
        // an Oracle outer join marker after a column, "(+)", is no call
        const bool outerJoin = opens && is(k + 2, T::Op) && at(k + 2)->text == QLatin1String("+") && is(k + 3, T::RP);
        const bool afterOperand = prev == Prev::Name || prev == Prev::Value || prev == Prev::Close;
        const qsizetype at = offsets[size_t(sig[first])];
        const qsizetype length = offsets[size_t(sig[k]) + 1] - at;
        auto placed = [&] {
            uses.last().at = at;
            uses.last().length = length;
        };

        if (plainWord && IsGrammarWord(word)) {
            // a parenthesis after a grammar word is grammar only where the server reads it so too;
            // elsewhere the server calls a routine of that name
            bool grammar = !opens || outerJoin || ReservedBeforeParenthesis(word) ||
                           (InfixBeforeParenthesis(word) && afterOperand);
            if (!grammar && word == QLatin1String("by"))
                grammar = prev == Prev::Grammar && (lastGrammar == QLatin1String("order") ||
                                                    lastGrammar == QLatin1String("group") ||
                                                    lastGrammar == QLatin1String("partition"));
            if (!grammar && (word == QLatin1String("over") || word == QLatin1String("filter")))
                grammar = prev == Prev::Close && closedCall;
            if (grammar) {
                // where a table is expected the server takes many grammar words for a table's name
                if (inFromItem(level)) use(K::Other, {}, text);
                if (word == QLatin1String("select")) level.call = false; // a query, whatever stands before it
                if (!level.call && (word == QLatin1String("from") || word == QLatin1String("join"))) {
                    level.from = true;
                    level.itemExpected = true;
                    level.condition = false;
                } else if (word == QLatin1String("on") || word == QLatin1String("using")) {
                    level.condition = true;
                    level.itemExpected = false;
                } else if (EndsFromList(word)) {
                    level.from = false;
                    level.itemExpected = false;
                    level.condition = false;
                }
                if (word == QLatin1String("union") || word == QLatin1String("intersect") ||
                    word == QLatin1String("except") || word == QLatin1String("minus")) {
                    scopes.push_back(Scope{level.branchParent, {}});
                    level.scope = int(scopes.size()) - 1;
                }
                if (word == QLatin1String("with") && prev == Prev::Start)
                    level.with = With::Name;
                else if (word == QLatin1String("as") && level.with == With::AfterName)
                    level.with = With::Body;
                else if (level.with == With::AfterBody || level.with == With::Name)
                    level.with = With::None;
                castNext = word == QLatin1String("cast") && opens;
                prev = word == QLatin1String("as") ? Prev::As : Prev::Grammar;
                lastGrammar = word;
                typeNext = false;
                continue;
            }
        }
        if (level.with == With::Name && parts.size() == 1) {
            // the name of a WITH query, maybe with its column names after it
            use(K::QueryName, parts, text);
            placed();
            level.pending = parts.first();
            level.with = With::AfterName;
            prev = Prev::Name;
            continue;
        }
        if (level.columns) {
            use(K::Alias, parts, text);
            placed();
            prev = Prev::Name;
            continue;
        }
        if (typeNext || (level.cast && prev == Prev::As) || (is(k + 1, T::Str) && parts.size() == 1)) {
            use(K::Type, parts, text);
            placed();
        } else if (opens && !outerJoin) {
            use(K::Call, parts, text);
            placed();
            callNext = true;
        } else if (prev == Prev::As || afterOperand) {
            if (level.from && !level.condition && !level.call) {
                use(K::TableAlias, parts, text);
                placed();
                scopes[level.scope].relations.insert(key(parts));
            } else {
                use(K::Alias, parts, text);
                placed();
            }
        } else if (inFromItem(level)) {
            bool query = false;
            if (parts.size() == 1)
                for (const Level& l : levels)
                    query = query || l.queries.contains(parts.first());
            use(query ? K::QueryName : K::Table, parts, text);
            placed();
            scopes[level.scope].relations.insert(key(parts));
            if (parts.size() > 1) scopes[level.scope].relations.insert(parts.last());
            level.itemExpected = false;
        } else {
            use(K::Reference, parts, text);
            placed();
            references.emplace_back(int(uses.size()) - 1, level.scope);
        }
        if (outerJoin) k += 3;
        typeNext = false;
        prev = Prev::Name;
    }

    // a reference's table, where it stands
    for (const auto& [index, scope] : references) {
        TQivSqlNameUse& u = uses[index];
        const QString qualifier = key(u.parts.size() > 1 ? u.parts.mid(0, u.parts.size() - 1) : u.parts);
        for (int s = scope; s >= 0 && !u.relation; s = scopes[s].parent)
            u.relation = scopes[s].relations.contains(qualifier);
    }
    return uses;
}
