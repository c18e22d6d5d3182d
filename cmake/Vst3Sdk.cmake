# Imported targets for the VST 3 SDK and VSTGUI unpacked by scripts/bootstrap.
#
# The archives were built in Debug configuration: every translation unit that includes
# an SDK or VSTGUI header must see the same definitions, or class layouts and vtables
# differ from the archives. They are attached to vst3sdk::defs and nothing else.

# Also included by the fuzz target's project of its own (tests/fuzz): paths are taken from
# this file's place in the tree.
get_filename_component(VST3SDK_REPO "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VST3SDK_ROOT "${VST3SDK_REPO}/.deps/vst3sdk/usr" CACHE PATH "Unpacked libvst3sdk-dev")
set(VST3SDK_INCLUDE "${VST3SDK_ROOT}/include/vst3sdk")
set(VST3SDK_LIBDIR "${VST3SDK_ROOT}/lib/x86_64-linux-gnu/vst3sdk")
if(NOT EXISTS "${VST3SDK_LIBDIR}/libsdk.a")
  message(FATAL_ERROR "VST 3 SDK not found in ${VST3SDK_ROOT}: run scripts/bootstrap first")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(VSTGUI_DEPS REQUIRED IMPORTED_TARGET
  cairo pangocairo pangoft2 fontconfig xcb xcb-util xcb-cursor xcb-xkb
  xkbcommon xkbcommon-x11 x11-xcb expat freetype2 glib-2.0)

add_library(vst3sdk_defs INTERFACE)
add_library(vst3sdk::defs ALIAS vst3sdk_defs)
target_include_directories(vst3sdk_defs SYSTEM INTERFACE "${VST3SDK_INCLUDE}")
target_compile_definitions(vst3sdk_defs INTERFACE
  DEVELOPMENT=1 DEBUG=1 VSTGUI_LIVE_EDITING=1 VST3_CONTENT_SCALE_SUPPORT
  VSTGUI_ENABLE_DEPRECATED_METHODS=1 VSTGUI_ENABLE_XML_PARSER=1)
target_compile_options(vst3sdk_defs INTERFACE -Wno-deprecated-declarations
  $<$<CXX_COMPILER_ID:GNU>:-Wno-class-memaccess>)

# The archives every part below links, in one group with the part's own (they refer to
# each other).
set(VST3SDK_BASE_ARCHIVES
  "${VST3SDK_LIBDIR}/libsdk.a" "${VST3SDK_LIBDIR}/libsdk_common.a"
  "${VST3SDK_LIBDIR}/libbase.a" "${VST3SDK_LIBDIR}/libpluginterfaces.a")

# The SDK without VSTGUI (plug-in base classes and the hosting helpers).
add_library(vst3sdk_sdk INTERFACE)
add_library(vst3sdk::sdk ALIAS vst3sdk_sdk)
target_link_libraries(vst3sdk_sdk INTERFACE vst3sdk::defs
  -Wl,--start-group ${VST3SDK_BASE_ARCHIVES} -Wl,--end-group
  glibc238_compat pthread dl)

add_library(vst3sdk_hosting INTERFACE)
add_library(vst3sdk::hosting ALIAS vst3sdk_hosting)
target_link_libraries(vst3sdk_hosting INTERFACE vst3sdk::defs
  -Wl,--start-group "${VST3SDK_LIBDIR}/libsdk_hosting.a" ${VST3SDK_BASE_ARCHIVES} -Wl,--end-group
  glibc238_compat pthread dl)

# The SDK with VSTGUI and its VST 3 editor binding.
add_library(vst3sdk_vstgui INTERFACE)
add_library(vst3sdk::vstgui ALIAS vst3sdk_vstgui)
target_link_libraries(vst3sdk_vstgui INTERFACE vst3sdk::defs
  -Wl,--start-group
  "${VST3SDK_LIBDIR}/libvstgui_support.a" "${VST3SDK_LIBDIR}/libvstgui_uidescription.a"
  "${VST3SDK_LIBDIR}/libvstgui.a" ${VST3SDK_BASE_ARCHIVES}
  -Wl,--end-group
  PkgConfig::VSTGUI_DEPS glibc238_compat pthread dl)

# Three symbols the archives (GCC 14, glibc 2.38) expect from a newer toolchain.
add_library(glibc238_compat STATIC "${VST3SDK_REPO}/core/Glibc238Compat.c")
