// The processor's output analysis: a 128-point envelope (RMS over the analysis window,
// drawn around a centre line) or a 32-band spectrum, of the mid or the side signal; two
// buttons in the top-right corner switch mid/side and envelope/spectrum. It asks the
// processor for analyzer frames while it shows and reads what the controller unpacked
// from them while their count keeps changing; 300 ms after the last new frame the
// envelope lies flat and the bars fall. In Lo-CPU it clears itself once and stops asking.
// A data view: see DataView for the conventions it shares. It redraws only when what it
// shows changed.
#pragma once

#include "DataView.h"
#include "PixelPolyline.h"

#include <array>
#include <string>

namespace radiruzadir::vadorudeda::vst3 {

class OutputAnalyzerView : public DataView
{
public:
    static constexpr int kEnvelopePoints = 128;
    static constexpr int kBands = 32;

    OutputAnalyzerView(const VSTGUI::CRect& size, Controller* controller);
    ~OutputAnalyzerView() override;

    void draw(VSTGUI::CDrawContext* context) override;
    bool removed(VSTGUI::CView* parent) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    bool isSide() const { return side; }
    bool isSpectrumMode() const { return spectrumMode; }
    const std::array<float, kEnvelopePoints>& getEnvelope() const { return envelope; }
    const std::array<float, kBands>& getSpectrum() const { return spectrum; }
    // The title line and, in spectrum mode, the caption under the bars.
    std::string titleText() const;
    std::string captionText() const;
    // The two buttons: mid/side and envelope/spectrum.
    VSTGUI::CRect sideButton() const;
    VSTGUI::CRect modeButton() const;
    // The plot's rect (view coordinates).
    VSTGUI::CRect plotRect() const;

protected:
    void onRefresh() override;

private:
    bool loCpu() const;
    // Takes the newest frame's values when the frame count keeps changing, lets them
    // decay when it does not (the spectrum only with readSpectrum).
    void takeFrames(bool readSpectrum);

    DataFreshness freshness;
    bool cleared = false;
    bool spectrumMode = false;
    bool side = false;
    std::array<float, kEnvelopePoints> envelope{};
    std::array<float, kBands> spectrum{};
    // The outline, the grid and the centre line, for the mode they were painted in.
    CachedLayer frameLayer;
    bool frameLayerSpectrum = false;
    // The envelope's line, drawn on the device's pixels.
    PixelPolyline envelopeLine;
};

}   // namespace radiruzadir::vadorudeda::vst3
