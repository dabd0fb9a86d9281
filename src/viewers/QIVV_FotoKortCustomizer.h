#pragma once
// What a museum sees differently on its photo cards. The photo card viewer asks once, when it is
// initialised, for the customiser of its table's museum and lets it adjust the card: Elvetun dates
// its cards by "Dato, fra" and "Dato, til", Ospelid keeps extra fields of its own below the
// classification. Every other museum gets the base, which changes nothing.
#include "basis/QIV_Basis.h"
#include "viewers/QIV_FotoMuseum.h"

class TQIVVFotoark1;

class IQivFotoKortViewerCustomizer : public virtual IInterface {
public:
    QIV_INTERFACE("{457035CE-A9AD-4AAC-AE25-5CE6EEACD663}")
    virtual void Customize() = 0;
};

class TQivFotoKortViewerCustomizer : public TInterfacedObject, public IQivFotoKortViewerCustomizer {
public:
    explicit TQivFotoKortViewerCustomizer(TQIVVFotoark1* i_viewerForm);
    void Customize() override {}
    TQIVVFotoark1* ViewerForm() const { return fViewerForm; }

protected:
    TQIVVFotoark1* fViewerForm;
};

class TQivFotoKortViewerCustomizer_Elvetun : public TQivFotoKortViewerCustomizer {
public:
    using TQivFotoKortViewerCustomizer::TQivFotoKortViewerCustomizer;
    void Customize() override;
};

class TQivFotoKortViewerCustomizer_Ospelid : public TQivFotoKortViewerCustomizer {
public:
    using TQivFotoKortViewerCustomizer::TQivFotoKortViewerCustomizer;
    void Customize() override;
};

// The customiser for the museum: Elvetun's and Ospelid's own, the base for every other.
QivRef<IQivFotoKortViewerCustomizer> QivFotoKortViewerCustomizerFor(TKulturMuseum i_museum, TQIVVFotoark1* i_viewerForm);
