// Anchors the DSP library while it has no other translation unit.
