// The text-drawing libraries kept loaded for the life of the process once the module's
// editor has used them.
//
// pango registers its object types with GLib's type system, which never forgets a type
// and is itself never unloaded. When a host unloads the module and nothing else uses
// pango, pango would be unloaded with it while its types stay registered, pointing into
// unmapped code. The next load's pango then fails to register its types again ("cannot
// register existing type 'PangoFontMap'") and the editor hangs (or crashes, reading
// the old type names) the first time it draws text. Kept loaded, pango (and what it uses) simply serves the next load too; the
// module itself still unloads completely.
#pragma once

namespace radiruzadir::vadorudeda::vst3 {

// With every editor, before VSTGUI can draw text; once is enough, more does no harm.
// Libraries that are not loaded are left alone.
void keepTextLibrariesLoaded();

}   // namespace radiruzadir::vadorudeda::vst3
