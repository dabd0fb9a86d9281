#include "basis/QIV_XDom.h"
#include "platform/common/QivException.h"

QString XDomGetAttribute(const QDomElement& element, const QString& name, const QString& defaultValue)
{
    QIV_ASSERT(!element.isNull());
    const QDomAttr attr = QDomElement(element).attributeNode(name);
    return attr.isNull() ? defaultValue : attr.value();
}

QString XDomGetText(const QDomElement& element)
{
    QIV_ASSERT(!element.isNull());
    QString result;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            result += XDomGetText(child.toElement());
        else
            result += child.nodeValue();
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
