#pragma once
// Links the photo packages into the program: the photo card package under "QIVFotoark1.bpl", then
// the media group package its viewer embeds.
void QivStaticLinkFotoViewers();
void QivStaticUnlinkFotoViewers();
