// The fixed-size EQ views that came before the generic one: "EQ6_View" (low shelf, four mids,
// high shelf) and its four-band sibling "EQView". Both draw the generic view's band shapes in
// their older, unscaled proportions on a 101-point curve at design size, show skin graphics as
// handles, and pick their band layout from a hard-wired table by the "EQ Mode" value (the
// four-band view also offers its modes by name in the context menu). The gestures, the
// copy/paste/clear menu and the meter polling are the generic view's, with fewer ports.
// GUI thread only; each class has its own process-wide scrapbook.
#pragma once

#include "QZ_View_GenericEQ_View.h"

class QZ_View_EQ6_View : public QZ_View_GenericEQ_View
{
public:
    static constexpr int kNumBands = 6;
    static constexpr int kCurvePoints = 101;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_EQ6_View(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    bool mouseDown(const QZ_Point& point, int modifiers) override;
    void timer() override;
    bool handleMenuCommand(QZ_Point* point, int menuValue, int index, QZ_MenuItem* entry) override;
    void draw(QZ_Context* context) override;
    // No properties of its own (the generic view's line width and fill do not apply).
    int getProperties(QZ_PropertyDescriptor* table) override;

    void addPeakBand(QZ_Point* points, int n, float pos, float g, float q) override;
    void addLowShelfBand(QZ_Point* points, int n, float pos, float g, float q) override;
    void addHighShelfBand(QZ_Point* points, int n, float pos, float g, float q) override;
    void addHighPassBand(QZ_Point* points, int n, float pos, float g, float q) override;
    // The hard-wired layouts: 0 the full set of bands, 1 four peaks, 2 LP-BP-BP-HP, 3 and 4
    // four band-passes, any other low shelf, two peaks, high shelf.
    void switchEqMode(int id) override;

    // The handles this view shows and drags (every band's, whatever the mode).
    int getNumHandles() const { return bandPorts; }
    // The copy/paste store of this class's main values.
    static float* scrapbook();

protected:
    // For the four-band view: its band count and port names.
    QZ_View_EQ6_View(QZ_ViewMan* viewMan, const QZ_Rect& bounds, int bands, const char* namePattern,
                     const QZ_PortDefinition* ports, const QZ_SlotName* graphicNames);

    // No scaling: the curve and the handles stay at design size.
    void updateScale() override;
    float* scrapbookValues() override;
    int outputGainSelection() const override { return bandPorts; }
    // A single "EQ" item that selects mode 0 (when the mode port is connected).
    int buildModeMenu() override;
    // The output-gain value as its handle is drawn and hit: beyond ±24 it sits at ±28.
    float gainHandleLevel() const;
    QZ_Graphic* handleGraphic(int band) const { return getGraphic(1 + band); }
    QZ_Graphic* gainHandleGraphic() const { return getGraphic(1 + bandPorts); }
    void strokeFixedCurve(QZ_Context* context);
};

class QZ_View_EQView : public QZ_View_EQ6_View
{
public:
    static constexpr int kNumBands = 4;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    QZ_View_EQView(QZ_ViewMan* viewMan, const QZ_Rect& bounds);

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }

    // The mode names of the context menu, 0 … 4.
    static const char* modeMenuName(int mode);
    static float* scrapbook();

protected:
    float* scrapbookValues() override;
    // "EQ", "Peaks", "Filter LP-BP-BP-HP", "Bandpasses" (the current one checked) and, when the
    // mode parameter reaches 4, "panned BPs".
    int buildModeMenu() override;
};
