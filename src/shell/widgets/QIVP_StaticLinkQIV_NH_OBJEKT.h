#pragma once
// Links the natural-history object package into the program under "QIV_NH_OBJEKT.bpl", with the
// media group package ("QIVFelles_Mediagrupper.bpl") whose frames its viewer embeds.
void QivStaticLinkQIV_NH_OBJEKT();
void QivStaticUnlinkQIV_NH_OBJEKT();
