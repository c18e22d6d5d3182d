// VSTGUI's connection to the X display, held open from the first editor window until the
// module is unloaded.
//
// VSTGUI opens its one X connection with the first editor window and closes it with the
// last, without first finishing cairo's device for that connection. cairo keeps its
// devices in a process-wide list by the connection's address, so a later connection that
// happens to get the same address is served the stale device, and cairo aborts
// ("_get_screen_index: reached") when the editor opens again. Holding the connection
// keeps it, and its device, valid for every window; at unload cairo's device is finished
// before the connection closes.
#pragma once

namespace radiruzadir::vadorudeda::vst3 {

// From an editor window's opening (once the module's run loop is installed); the first
// call opens VSTGUI's connection, later calls do nothing.
void holdDisplayConnection();
// When the module shuts down, before VSTGUI does. Keeps the connection while an editor
// window is still attached.
void releaseDisplayConnection();

}   // namespace radiruzadir::vadorudeda::vst3
