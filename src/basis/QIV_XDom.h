#pragma once
// Small helpers over DOM elements, used by the XML readers.
#include <QDomElement>
#include <QString>

// The attribute's value; the default only when the element has no such attribute.
QString XDomGetAttribute(const QDomElement& element, const QString& name, const QString& defaultValue);
// The text of all child nodes in document order, child elements recursively.
QString XDomGetText(const QDomElement& element);
// The first direct child element with exactly this tag name; a null element when none.
QDomElement XDomFindChildElement(const QDomElement& element, const QString& tagName);
QString XDomEncodeText(const QString& text);
