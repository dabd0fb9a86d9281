/*
 * Reads attributes, text and child elements from DOM elements without changing the document.
 */
#include "basis/QIV_XDom.h"
#include "platform/common/QivException.h"

QString XDomGetAttribute(const QDomElement& element, const QString& name, const QString& defaultValue)
{
    QIV_ASSERT(!element.isNull());
    // attributeNode is not a const method, so it is called on a copy, which is only another handle
    // to the same node.
    const QDomAttr attr = QDomElement(element).attributeNode(name);
    return attr.isNull() ? defaultValue : attr.value();
}

QString XDomGetText(const QDomElement& element)
{
    QIV_ASSERT(!element.isNull());
    // in document order without recursion: the depth of a document is the writer's to choose
    QString result;
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        // Goes down before it goes sideways, so <a>x<b>y</b>z</a> gives "xyz". An element without
        // children adds nothing.
        if (node.isElement() && !node.firstChild().isNull()) {
            node = node.firstChild();
            continue;
        }
        if (!node.isElement())
            result += node.nodeValue();
        // Climbs until some ancestor has a next sibling. Reaching the starting element ends the
        // walk, so its own siblings are not read.
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node == element)
                return result;
        }
        node = node.nextSibling();
    }
    return result;
}

QDomElement XDomFindChildElement(const QDomElement& element, const QString& tagName)
{
    QIV_ASSERT(!element.isNull());
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        if (child.tagName() == tagName)
            return child;
    return QDomElement();
}

QString XDomEncodeText(const QString& text)
{
    return text;
}
