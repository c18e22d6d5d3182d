#pragma once
// The editor's UI description, loaded so that VSTGUI prints nothing while it reads it.
// VSTGUI's reader tries JSON before XML and reports the failed JSON attempt of an XML
// file on standard error ("JSON Parsing Error: Invalid value. At byte offset: 0"),
// which hosts log at every editor opening. The bundle's XML description is therefore
// read once per module with VSTGUI's XML parser and kept in VSTGUI's JSON form; every
// editor gets a description that reads that JSON text.

#include "vstgui/lib/vstguibase.h"

namespace VSTGUI {
class UIDescription;
}

namespace radiruzadir::vadorudeda::vst3 {

// A new description of the resource `resourceName` (a name that stays valid for the
// description's life, such as a string literal), not parsed yet. When the resource
// cannot be read as XML it falls back to VSTGUI's own reading of the resource.
VSTGUI::SharedPointer<VSTGUI::UIDescription> makeUiDescription(VSTGUI::UTF8StringPtr resourceName);

}   // namespace radiruzadir::vadorudeda::vst3
