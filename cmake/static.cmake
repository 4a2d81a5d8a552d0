# The shipped flavour (AQX_STATIC): setup and aqx linked statically against archives, so that
# they start on any Linux with nothing but the kernel (and an X server for windows).
#
# Size counts more than speed everywhere but where bytes are decoded, hashed and written
# (lzhuf/, archive/, engine/ keep the build type's optimisation); sections nothing uses are
# left out, and the symbols are stripped.
foreach(library aqx_core aqx_gfx aqx_gui aqx_display aqx_desktop aqx_res aqx_image aqx_script aqx_ui aqx_install aqx_app)
  target_compile_options(${library} PRIVATE -Os)
endforeach()
foreach(program setup aqx)
  target_sources(${program} PRIVATE "${PROJECT_SOURCE_DIR}/platform/core/static_runtime.cpp")
  target_link_options(${program} PRIVATE -static -Wl,--gc-sections -Wl,--wrap=dlopen -s)
endforeach()
