#pragma once
// Links the viewer packages of this unit into the program: the mini document card package under
// "QIVV_MiniDokumentKort.bpl" and the system case package under "QIVSystemSakPackage.bpl".
void QivStaticLinkMiniDokumentKort();
void QivStaticUnlinkMiniDokumentKort();
