#pragma once
// Links the media group package into the program: its RegisterPackage is recorded under
// "QIVFelles_Mediagrupper.bpl". The viewer units that embed the media frames record it too; the
// first record of the name is the one registered.
void QivStaticLinkQIVFellesMediagrupper();
void QivStaticUnlinkQIVFellesMediagrupper();
