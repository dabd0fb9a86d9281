#pragma once
// What a museum sees differently on its photo cards. The photo card viewer asks once, when it is
// initialised, for the customiser of its table's museum and lets it adjust the card: Elvetun dates
// its cards by "Dato, fra" and "Dato, til", Ospelid keeps extra fields of its own below the
// classification. Every other museum gets the base, which changes nothing.
#include "basis/QIV_Basis.h"
#include "viewers/QIV_FotoMuseum.h"

class QLineEdit;
class TOracleDataSet;
class TQivFeltSkjema;

// What the customisers adjust on the photo card viewer (TQIVVFotoark1).
class IQivFotoKortViewerForm {
public:
    // The card table's schema.
    virtual QString FotokortSkjema() const = 0;
    virtual const TQivFotoMuseer& FotoMuseer() const = 0;
    // "Dato, fra" and "Dato, til", rows of the "Klassifikasjon" page hidden until shown.
    virtual QLineEdit* DatoFraEdit() const = 0;
    virtual QLineEdit* DatoTilEdit() const = 0;
    // One museum's extra fields of the card and the form below the classification that shows them.
    virtual TOracleDataSet* OspelidEkstraDataset() const = 0;
    virtual TQivFeltSkjema* OspelidEkstraSkjema() const = 0;

protected:
    ~IQivFotoKortViewerForm() = default;
};

class IQivFotoKortViewerCustomizer : public virtual IInterface {
public:
    QIV_INTERFACE("{457035CE-A9AD-4AAC-AE25-5CE6EEACD663}")
    virtual void Customize() = 0;
};

class TQivFotoKortViewerCustomizer : public TInterfacedObject, public IQivFotoKortViewerCustomizer {
public:
    explicit TQivFotoKortViewerCustomizer(IQivFotoKortViewerForm* i_viewerForm);
    void Customize() override {}
    IQivFotoKortViewerForm* ViewerForm() const { return fViewerForm; }

protected:
    IQivFotoKortViewerForm* fViewerForm;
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
QivRef<IQivFotoKortViewerCustomizer> QivFotoKortViewerCustomizerFor(TKulturMuseum i_museum, IQivFotoKortViewerForm* i_viewerForm);
