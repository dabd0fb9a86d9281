/*
 * Passes the text and its dialog type on to QivTell.
 */
#include "shell/QIV_ShowMessage.h"

#include "basis/QIV_Interaction.h"

void QivShowMessage(const QString& AText, TMsgDlgType ADlgType)
{
    QivTell(AText, ADlgType);
}
