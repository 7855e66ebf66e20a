# The hardening Debian builds its own packages with (as dpkg-buildflags gives it): stack
# protection, checked string and memory functions where the optimiser can see sizes, and a
# relocation table made read-only and bound at start. The fuzz build leaves it to the sanitizers.
if(NOT QUILLORY_WITH_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
